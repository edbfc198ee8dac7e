// How the control interface's server shares replies to reads: which GET
// requests are alike (the owner's key: the path as the routes match it) and
// the version of the state the handler's replies show. A handler given to
// TKVMCPServer as a TKVMCPSharingHandler carries both; any other handler's
// GET requests are alike only when their path texts are equal.
//
// A run of the handler answers the requests alike that were waiting when it
// was taken up (each arrived before it began, so it shows every change
// answered before any of them arrived) and, with a version, those that
// arrived later while the version was still the one read before the run was
// taken up; a cacheable reply also answers later requests alike until the
// version moves. So no reply shows a state older than a change answered
// before its request arrived, and many clients asking for the whole drawing
// cost the GUI thread (where the handler's work runs) once per change.
#pragma once

#include "controlapi/uKVMCPServer.h"

#include <cstdint>
#include <functional>
#include <string>

// Requests with the same non-empty key get the same reply from the same
// state. Cacheable: the reply depends on nothing but the state the version
// counts, so it may answer later requests as long as the version has not moved.
struct TKVMCPShareKey {
    std::string Key;
    bool Cacheable = false;
};
using TKVMCPSharingKey = std::function<TKVMCPShareKey(const std::string& AMethod, const std::string& APath)>;

// The version of the state the handler's replies show. The owner raises it,
// on the thread where the handler's work runs, before each change of that
// state begins and again before the reply of a request that changed it is
// made; it never goes down. Read from any thread.
using TKVMCPStateVersion = std::function<std::uint64_t()>;

// A handler with its sharing rules. Without a key function a GET is alike
// only to GETs of the same path text; without a version a reply answers only
// the requests that arrived before its run was taken up.
struct TKVMCPSharingHandler {
    TKVMCPHandler Handler;
    TKVMCPSharingKey Key;
    TKVMCPStateVersion Version;

    std::string operator()(const std::string& AMethod, const std::string& APath, const std::string& ABody,
                           int& AStatusCode, std::string& AContentType) const {
        return Handler(AMethod, APath, ABody, AStatusCode, AContentType);
    }
};
