// Nodes read from a network source, kept on disk so that a second flight
// over the same place asks the server for nothing. One file per node and
// asked texture side, in a folder of the cache folder named after all
// that makes a reader's answer: the source's name, the server's stamp of
// the file, the land options in LandSource, the node file's layout and the
// program's own build.
// Files are written whole (a temporary file renamed), checked when read (a
// bad one is removed and the node read again), and the least recently used
// go when the nodes of all sources together pass the bound. Safe to use
// from several threads.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>

#include "stream/land_source.h"
#include "stream/network.h"

class NodeCache {
public:
    // False with one line when the cache folder cannot be made.
    bool Open(const LandSource& source, const ServerStamp& stamp, size_t boundBytes, std::string& error);
    // False when the node is not held, or its file was bad (and is gone).
    bool Load(const NodeRequest& request, NodeGrid& grid);
    // Keeps a node (quietly nothing when the disk refuses).
    void Store(const NodeRequest& request, const NodeGrid& grid);

private:
    std::string FileFor(const NodeRequest& request) const;
    void Evict();  // under the lock

    std::mutex mutex_;
    std::string root_;    // every source's folder lies in it
    std::string folder_;  // this source's
    size_t bound_ = 0;
    size_t total_ = 0;  // bytes of every source's nodes, as last counted plus what was added since
};
