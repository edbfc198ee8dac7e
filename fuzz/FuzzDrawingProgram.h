// Structure-aware inputs for the readers of drawings: a few bytes that
// describe a drawing (shapes, and copies of them shifted, turned or heaped
// on one another) grow into a project file or an SVG of thousands of
// shapes. A fuzzer that mutates these bytes reaches what byte-level inputs
// of a few kilobytes never do: files of megabytes, the readers' paths for
// many records, and drawings whose shapes meet one another pairwise.
//
// An input is a drawing program when its first byte is kDrawingProgramMark;
// the rest is read in records of 8 bytes (a short last one is padded with
// zeros). Record byte 0 says what it does (its value modulo 9):
//   0 a line, 1 an arc, 2 a Bezier curve, 3 a circle (an oval when byte 6 is
//     odd): bytes 1..7 place it on a 400 x 300 mm sheet;
//   4 copies of the shape before: count from bytes 1..2 (up to 4,096), each
//     shifted by bytes 3..4 (in 1/16 mm, 128 is none) and turned by byte 5
//     (in 1/8 degree about its start, 128 is none) from the one before, so
//     that a shift and turn of none heaps them on one another;
//   5 a star: count from bytes 1..2 lines through one point (bytes 3..4),
//     as long as byte 5 says;
//   6 rings: count from bytes 1..2 concentric circles about bytes 3..4,
//     byte 5 apart (0: all on one another);
//   7 texts stored without an outline: up to 64, each up to 60,000 letters;
//   8 a long zigzag free path of up to 16,384 teeth.
// The drawing stops at kMaxProgramShapes shapes; its file stays within a
// few megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::uint8_t kDrawingProgramMark = 0xF7;
inline constexpr int kMaxProgramShapes = 12000;

// Whether the input is a drawing program.
inline bool isDrawingProgram(const std::uint8_t* data, std::size_t size) {
    return size > 0 && data[0] == kDrawingProgramMark;
}

// The drawing of the program (the bytes after the mark) as a project file's text.
std::string drawingProgramProject(const std::uint8_t* data, std::size_t size);
// The same drawing as SVG text (millimetres, one element per shape).
std::string drawingProgramSvg(const std::uint8_t* data, std::size_t size);
