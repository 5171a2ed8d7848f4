/*
 * Turns a NodeGrid into bytes and back for the disk cache. VisitFields fixes the field order once,
 * and the same walk drives Writer on encoding and Reader on decoding, so the two cannot disagree.
 * The encoded body is followed by Fingerprint of it. Decoding checks that fingerprint, then reads
 * only within the body and refuses any leftover byte.
 */
#include "stream/node_file.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "stream/cache_folder.h"

namespace {

constexpr size_t kChecksumSize = 16;  // Fingerprint's hex digits

// Every field of a node, in the file's order: the one place that knows
// NodeGrid's fields, for writing and for reading.
template <typename Grid, typename Visit>
void VisitFields(Grid& g, Visit& visit) {
    // Changing this order or these fields changes the layout, which kNodeFileVersion names.
    visit(g.key.level), visit(g.key.x), visit(g.key.z);
    visit(g.heights), visit(g.coarseHeights);
    visit(g.lowest), visit(g.highest), visit(g.error), visit(g.detail);
    visit(g.textureSide), visit(g.texture);
}

// Appends each value's raw bytes in host order; a vector is its uint32 count, then its elements.
struct Writer {
    std::string bytes;
    template <typename T>
    void operator()(const T& value) {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    template <typename T>
    void operator()(const std::vector<T>& values) {
        (*this)(uint32_t(values.size()));
        bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }
};

// Reads within [at, end); ok stays false after the first failure, so every later Take copies
// nothing.
struct Reader {
    const std::string& bytes;
    size_t at = 0, end = 0;
    bool ok = true;

    bool Take(void* out, size_t size) {
        // Comparing with end - at cannot overflow, since at never passes end.
        ok = ok && size <= end - at;
        if (ok) std::memcpy(out, bytes.data() + at, size), at += size;
        return ok;
    }
    template <typename T>
    void operator()(T& value) {
        Take(&value, sizeof value);
    }
    template <typename T>
    void operator()(std::vector<T>& values) {
        uint32_t count = 0;
        // The count is checked against the bytes left before resizing: with 10 bytes left, a float
        // vector may hold at most 2, so a damaged count never asks for a huge allocation.
        if (!Take(&count, sizeof count) || count > (end - at) / sizeof(T)) return void(ok = false);
        values.resize(count);
        Take(values.data(), count * sizeof(T));
    }
};

}  // namespace

std::string EncodeNode(const NodeGrid& grid) {
    Writer writer;
    VisitFields(grid, writer);
    return writer.bytes + Fingerprint(writer.bytes);
}

bool DecodeNode(const std::string& bytes, NodeGrid& grid) {
    // Too short to hold even the fingerprint.
    if (bytes.size() < kChecksumSize) return false;
    const size_t body = bytes.size() - kChecksumSize;
    if (bytes.compare(body, kChecksumSize, Fingerprint(bytes.substr(0, body))) != 0) return false;
    // end stops at the body, so no field is read out of the fingerprint.
    Reader reader{bytes, 0, body};
    NodeGrid read;
    VisitFields(read, reader);
    // Bytes left over after the last field mean another layout, so they are refused too.
    if (!reader.ok || reader.at != body) return false;
    // On any refusal the caller's grid is left as it was.
    grid = std::move(read);
    return true;
}
