// The paint-error log "Korvel_paint_errors.log" in the user's documents
// folder, the program's only log file: one line per failure while painting,
// written by the canvas so that a broken shape never stops the drawing and
// still leaves a trace. Building and writing a line are here; the window
// keeps the last line so the same failure is not written twice.
#pragma once

#include <QDateTime>
#include <QString>

#include <exception>
#include <string>

class TKV_Path;

inline constexpr const char* kPaintErrorLogFileName = "Korvel_paint_errors.log";

// The log's path: the user's documents folder (its standard location, the
// home folder when the system names none) and the file name.
QString paintErrorLogPath();

// The class name of an exception as the compiler spells it
// ("std::runtime_error"), for the log line.
std::string exceptionClassName(const std::exception& e);

// "yyyy-mm-dd hh:nn:ss  Class: message" and, with a shape,
// " [shape ID=id type=TYPE]".
QString paintErrorLine(const QDateTime& when, const QString& className, const QString& message,
                       const TKV_Path* shape);

// Appends the line and one line feed as UTF-8, creating the folder and the
// file when needed. False when it could not be written; never throws.
bool appendPaintErrorLine(const QString& path, const QString& line) noexcept;
