// Putting a whole file on disk at once, for the tools and the viewer's caches.
#pragma once
#include <string>
#include <string_view>

// Which step of writing a file failed.
enum class WriteStep { Done, Create, Write };

// The one way files are put on disk: the bytes go to a new file beside path,
// reach the disk (unless sync is false: a cache that checks what it reads
// back need not wait for it), and are renamed over path, so that path holds
// its old content or the whole new one, never a part. On failure nothing is
// left beside path and errorNumber holds the failing call's errno.
WriteStep WriteFileAtomically(const std::string& path, std::string_view bytes, int& errorNumber, bool sync = true);
