// The land's options as the disk cache's key: every field that changes what
// a reader returns changes the key, the bounds of what is kept do not, and
// the cache holds no node for options other than the ones it was read with.
#include <gtest/gtest.h>

#include <utility>

#include "stream/land_options.h"
#include "stream/node_cache.h"
#include "tests/stream/stream_test_support.h"

namespace {

using namespace stream_test;

void Change(std::string& text) { text += "x"; }
void Change(double& number) { number += 0.5; }
void Change(bool& flag) { flag = !flag; }
void Change(size_t& count) { count += 1; }
void Change(std::vector<int>& numbers) { numbers.push_back(7); }
void Change(std::vector<VectorOptions>& vectors) { vectors.push_back({"roads.gpkg"}); }
void Change(MoreSources& more) { more.rasters.push_back("valley.tif"); }

template <class Fields, size_t... I>
std::vector<LandOptions> EachFieldChanged(const LandOptions& base, Fields fields, std::index_sequence<I...>) {
    std::vector<LandOptions> changed(sizeof...(I), base);
    (Change(std::get<I>(fields(changed[I]))), ...);
    return changed;
}

// The options with each field of the list `fields` changed in turn.
template <class Fields>
std::vector<LandOptions> EachFieldChanged(const LandOptions& base, Fields fields) {
    LandOptions probe;
    return EachFieldChanged(base, fields, std::make_index_sequence<std::tuple_size_v<decltype(fields(probe))>>{});
}

LandOptions SomeOptions() {
    LandOptions options;
    options.path = "https://example.org/land.tif";
    options.imagePath = "image.tif";
    options.imageBands = {3, 2, 1};
    return options;
}

TEST(LandOptions, EveryFieldThatChangesANodeChangesTheKeyAndNoOtherDoes) {
    const LandOptions base = SomeOptions();
    const auto keyed = [](LandOptions& o) { return KeyedFields(o); };
    const auto unkeyed = [](LandOptions& o) { return UnkeyedFields(o); };
    const std::vector<LandOptions> changes = EachFieldChanged(base, keyed);
    ASSERT_EQ(changes.size(), std::tuple_size_v<decltype(KeyedFields(base))>);
    for (size_t i = 0; i < changes.size(); ++i)
        EXPECT_NE(LandOptionsKey(changes[i]), LandOptionsKey(base)) << "keyed field " << i;
    for (const LandOptions& options : EachFieldChanged(base, unkeyed))
        EXPECT_EQ(LandOptionsKey(options), LandOptionsKey(base));

    // Fields told apart: text moved from one field to the next is another key.
    LandOptions moved = base;
    moved.path += moved.imagePath.substr(0, 1);
    moved.imagePath = moved.imagePath.substr(1);
    EXPECT_NE(LandOptionsKey(moved), LandOptionsKey(base));
}

TEST(LandOptions, EachPartOfAVectorLayersStyleChangesTheKey) {
    LandOptions base = SomeOptions();
    base.vectors = {{"roads.gpkg"}, {"rivers.geojson", "rivers"}};
    const std::vector<void (*)(VectorOptions&)> changes = {
        [](VectorOptions& v) { v.path = "roads2.gpkg"; }, [](VectorOptions& v) { v.layer = "roads"; },
        [](VectorOptions& v) { v.colour = 0xff0088ffu; }, [](VectorOptions& v) { v.width = 3; },
        [](VectorOptions& v) { v.fill = 0; }};
    for (size_t i = 0; i < changes.size(); ++i) {
        LandOptions changed = base;
        changes[i](changed.vectors[0]);
        EXPECT_NE(LandOptionsKey(changed), LandOptionsKey(base)) << "vector field " << i;
    }
    LandOptions swapped = base;
    std::swap(swapped.vectors[0], swapped.vectors[1]);
    EXPECT_NE(LandOptionsKey(swapped), LandOptionsKey(base)) << "the order draws later layers over earlier";
}

TEST(LandOptions, TheSetOfFurtherSourcesChangesTheKeyAndNoneKeepsTodaysKey) {
    LandOptions base = SomeOptions();
    base.more = {{"valley.tif", "ridge.tif"}, {"photo.tif"}};
    const std::vector<MoreSources> others = {
        {{"valley.tif"}, {"photo.tif"}},                 // a raster fewer
        {{"ridge.tif", "valley.tif"}, {"photo.tif"}},    // another order
        {{"valley.tif", "ridge.tif"}, {}},               // an image fewer
        {{"valley.tif"}, {"ridge.tif", "photo.tif"}},    // a raster given as an image
        {{"valley.tif", "ridge.tif", "photo.tif"}, {}},  // an image given as a raster
        {{}, {}},
    };
    for (const MoreSources& more : others) {
        LandOptions changed = base;
        changed.more = more;
        EXPECT_NE(LandOptionsKey(changed), LandOptionsKey(base))
            << more.rasters.size() << " rasters, " << more.images.size() << " images";
    }
    // One raster and one image: the key is the earlier fields' alone, as it
    // was before further sources could be given.
    const LandOptions one = SomeOptions();
    const std::string withMore = LandOptionsKey(base), alone = LandOptionsKey(one);
    EXPECT_LT(alone.size(), withMore.size());
    EXPECT_EQ(withMore.rfind(alone, 0), 0u) << alone << " / " << withMore;
}

LandSource Served(const LandOptions& options) {
    LandSource source;
    source.options = options;
    source.openName = "/vsicurl/" + options.path;
    return source;
}

NodeGrid FlatNode(NodeKey key) {
    NodeGrid g;
    g.key = key;
    g.heights.assign(kNodeSide * kNodeSide, 5.0f);
    g.coarseHeights.assign(kNodeSide * kNodeSide, 6.0f);
    g.textureSide = 17;
    g.texture.assign(17 * 17, 0xff00ff00u);
    return g;
}

TEST_F(StreamTest, TheDiskCacheHoldsNoNodeReadWithOtherOptions) {
    ServerStamp stamp;
    stamp.size = 1000, stamp.etag = "\"abc\"";
    const LandOptions base = SomeOptions();
    const NodeRequest request({1, 2, 3}, 17);
    std::string error;
    {
        NodeCache nodes;
        ASSERT_TRUE(nodes.Open(Served(base), stamp, size_t(64) << 20, error)) << error;
        nodes.Store(request, FlatNode(request.key));
    }
    auto holds = [&](const LandOptions& options) {
        NodeCache nodes;
        NodeGrid read;
        EXPECT_TRUE(nodes.Open(Served(options), stamp, size_t(64) << 20, error)) << error;
        return nodes.Load(request, read);
    };
    EXPECT_TRUE(holds(base));
    const auto keyed = [](LandOptions& o) { return KeyedFields(o); };
    for (const LandOptions& options : EachFieldChanged(base, keyed)) EXPECT_FALSE(holds(options));
    const auto unkeyed = [](LandOptions& o) { return UnkeyedFields(o); };
    for (const LandOptions& options : EachFieldChanged(base, unkeyed)) EXPECT_TRUE(holds(options));
}

}  // namespace
