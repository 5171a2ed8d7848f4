// Streamed land from a server: what tells one version of the file from
// another, and asking the server for it. The node workers use these for
// network sources; local files need neither.
#pragma once
#include <string>

// What the server says of a file; a file that changes gets another stamp.
struct ServerStamp {
    long long size = -1;
    std::string modified;  // Last-Modified
    std::string etag;
    bool operator==(const ServerStamp& o) const { return size == o.size && modified == o.modified && etag == o.etag; }
    bool operator!=(const ServerStamp& o) const { return !(*this == o); }
    std::string Text() const;  // for cache keys
};

// Asks the server for the file's headers (one request; GDAL keeps what it
// fetched of the file). False with GDAL's reason when it does not answer.
bool ServerHeaders(const std::string& name, ServerStamp& stamp, std::string& reason);

// Asks the server afresh, after dropping what GDAL holds of the file (its
// size, its existence, its headers and blocks), so the answer and the next
// reads are new. False with GDAL's reason when the server does not answer.
bool AskServer(const std::string& name, ServerStamp& stamp, std::string& reason);
