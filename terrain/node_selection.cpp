#include "terrain/node_selection.h"

#include <algorithm>
#include <cmath>
#include <queue>

double LeastSplitDistance(const LandLayout& layout, int level) {
    return kLeastRangeInNodes * layout.NodeSamples(std::max(level - 1, 0)) * std::max(layout.spacingX, layout.spacingZ);
}

double SplitDistance(const LandLayout& layout, int level, float detail, float pixelError, float pixelsPerTangent) {
    const double onScreen = double(detail) * pixelsPerTangent / std::max(pixelError, 1e-3f);
    return std::max(onScreen, LeastSplitDistance(layout, level));
}

NodeBox BoxOf(const LandLayout& layout, const NodeKey& key, const NodeBounds& bounds) {
    const double side = layout.NodeSamples(key.level);
    return {layout.WorldX(key.x * side),
            layout.WorldX((key.x + 1) * side),
            layout.WorldZ((key.z + 1) * side),
            layout.WorldZ(key.z * side),
            bounds.lowest,
            bounds.highest};
}

double DistanceToBox(const NodeBox& box, double x, double y, double z) {
    const double dx = std::max({box.west - x, 0.0, x - box.east});
    const double dz = std::max({box.south - z, 0.0, z - box.north});
    const double dy = std::max({double(box.lowest) - y, 0.0, y - double(box.highest)});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double DistanceToNode(const LandLayout& layout, const NodeKey& key, const NodeBounds& bounds, double x, double y,
                      double z, const GlobeSight* globe) {
    if (globe == nullptr) return DistanceToBox(BoxOf(layout, key, bounds), x, y, z);
    return std::max(Length(bounds.centre - globe->eye) - bounds.radius, 0.0);
}

namespace {

constexpr double kAlways = std::numeric_limits<double>::infinity();

struct Walk {
    const LandLayout& layout;
    const SelectionRules& rules;
    const ViewFrustum& view;
    double x, y, z;
    const NodeLookup& lookup;
    Selection& out;
    const GlobeSight* globe;
};

// A node in view, as a walk meets it.
struct Met {
    NodeKey key;
    NodeBounds bounds;  // a guess from the parent's while it is not loaded
    bool loaded = false;
    double distance = 0;
    // Above this error on screen the node is split (so are its ancestors):
    // always within the least split distance, never at the finest level.
    double splitError = 0;
};

bool Nearer(const Met& a, const Met& b) { return a.distance < b.distance; }

bool SphereInView(const Walk& walk, const NodeBounds& bounds) {
    const GlobeSight& globe = *walk.globe;
    if (BehindHorizon(globe.eye, bounds.centre, bounds.radius, globe.occluderRadius)) return false;
    const Vec3d centre = ToFrame(globe.frame, bounds.centre);
    return TestSphere(walk.view, {float(centre.x), float(centre.y), float(centre.z)}, bounds.radius) != FrustumOutside;
}

bool InView(const Walk& walk, const NodeKey& key, const NodeBounds& bounds, double distance) {
    if (distance > walk.view.farDistance) return false;
    if (walk.globe != nullptr) return SphereInView(walk, bounds);
    const NodeBox box = BoxOf(walk.layout, key, bounds);
    const Vector3 centre{float(0.5 * (box.west + box.east)), 0.5f * (box.lowest + box.highest),
                         float(0.5 * (box.south + box.north))};
    const double hx = 0.5 * (box.east - box.west), hz = 0.5 * (box.north - box.south);
    const double hy = 0.5 * (double(box.highest) - box.lowest);
    const float radius = float(std::sqrt(hx * hx + hy * hy + hz * hz));
    return TestSphere(walk.view, centre, radius) != FrustumOutside;
}

double SplitError(const Walk& walk, const NodeKey& key, const NodeBounds& bounds, double distance,
                  double parentSplitError) {
    if (key.level == 0) return 0;
    if (distance < LeastSplitDistance(walk.layout, key.level)) return parentSplitError;
    return std::min(double(bounds.detail) * walk.rules.pixelsPerTangent / distance, parentSplitError);
}

// Meets a node, its detail held to detailCap: false when it lies out of view.
bool Meet(Walk& walk, const NodeKey& key, const NodeBounds* loaded, const NodeBounds& guess, float detailCap,
          double parentSplitError, Met& met) {
    ++walk.out.visited;
    met.key = key;
    met.loaded = loaded != nullptr;
    met.bounds = loaded ? *loaded : guess;
    met.bounds.detail = std::min(met.bounds.detail, detailCap);
    met.distance = DistanceToNode(walk.layout, key, met.bounds, walk.x, walk.y, walk.z, walk.globe);
    if (!InView(walk, key, met.bounds, met.distance)) return false;
    met.splitError = SplitError(walk, key, met.bounds, met.distance, parentSplitError);
    return true;
}

// A child not loaded yet lies within its parent's heights give or take its
// spread, and has at most half the parent's detail. A loaded child's detail
// is held to half its parent's too, so that a node never splits farther
// off than its parent.
NodeBounds ChildGuess(const NodeBounds& parent) {
    const float spread = parent.childSpread;
    return {parent.lowest - spread, parent.highest + spread, 0.5f * parent.detail,
            0.5f * spread,          parent.centre,           parent.radius + spread};
}

// The node's children in view; false when one of them in view is not loaded.
bool MeetChildren(Walk& walk, const Met& parent, std::vector<Met>& children) {
    children.clear();
    const int level = parent.key.level - 1;
    const NodeBounds guess = ChildGuess(parent.bounds);
    bool all = true;
    for (int dz = 0; dz < 2; ++dz)
        for (int dx = 0; dx < 2; ++dx) {
            const NodeKey key{level, 2 * parent.key.x + dx, 2 * parent.key.z + dz};
            if (key.x >= walk.layout.NodesAcross(level) || key.z >= walk.layout.NodesDown(level)) continue;
            Met child;
            if (!Meet(walk, key, walk.lookup(key), guess, guess.detail, parent.splitError, child)) continue;
            all = all && child.loaded;
            children.push_back(child);
        }
    return all;
}

std::vector<Met> MeetRoots(Walk& walk) {
    std::vector<Met> roots;
    const int top = walk.layout.levels - 1;
    for (int z = 0; z < walk.layout.NodesDown(top); ++z)
        for (int x = 0; x < walk.layout.NodesAcross(top); ++x) {
            const NodeKey key{top, x, z};
            Met root;
            if (const NodeBounds* bounds = walk.lookup(key);
                bounds && Meet(walk, key, bounds, *bounds, bounds->detail, kAlways, root))
                roots.push_back(root);
        }
    return roots;
}

// The finest error on screen whose selection fits the budget: nodes split
// in order of their error on screen, those not loaded yet as their parent
// guesses them, until the next split would pass the budget.
double ErrorInEffect(Walk& walk, const std::vector<Met>& roots) {
    const SelectionRules& rules = walk.rules;
    auto smaller = [](const Met& a, const Met& b) { return a.splitError < b.splitError; };
    std::priority_queue<Met, std::vector<Met>, decltype(smaller)> queue(smaller);
    double triangles = 0;
    for (const Met& root : roots) {
        triangles += rules.trianglesPerNode;
        queue.push(root);
    }
    std::vector<Met> children;
    while (!queue.empty()) {
        const Met node = queue.top();
        queue.pop();
        if (node.splitError <= rules.pixelError) break;
        MeetChildren(walk, node, children);
        const double more = (double(children.size()) - 1) * rules.trianglesPerNode;
        if (node.splitError != kAlways && triangles + more > rules.triangleBudget) return node.splitError;
        triangles += more;
        for (const Met& child : children) queue.push(child);
    }
    return rules.pixelError;
}

struct Want {
    double need;  // the parent's error on screen
    NodeKey key;
    double distance;
};

bool UnderCamera(const Walk& walk, const Met& node) {
    if (walk.globe != nullptr) {
        const double side = walk.layout.NodeSamples(node.key.level);
        const double u = walk.globe->column / side - node.key.x, v = walk.globe->row / side - node.key.z;
        return u >= 0 && u <= 1 && v >= 0 && v <= 1;
    }
    const NodeBox box = BoxOf(walk.layout, node.key, node.bounds);
    return walk.x >= box.west && walk.x <= box.east && walk.z >= box.south && walk.z <= box.north;
}

// How many levels finer than this node the view wants the land under the
// camera, the nodes not loaded yet guessed from their parents.
int LevelsWantedUnderCamera(Walk& walk, Met node, double pixelError) {
    int levels = 0;
    std::vector<Met> children;
    while (node.splitError > pixelError) {
        MeetChildren(walk, node, children);
        const auto under =
            std::find_if(children.begin(), children.end(), [&](const Met& child) { return UnderCamera(walk, child); });
        if (under == children.end()) break;
        node = *under;
        ++levels;
    }
    return levels;
}

void Select(Walk& walk, const Met& node, float morphEnd, double pixelError, std::vector<Want>& wanted) {
    auto draw = [&] { walk.out.drawn.push_back({node.key, float(morphEnd * kMorphStartShare), morphEnd}); };
    if (node.splitError <= pixelError) return draw();
    std::vector<Met> children;
    if (!MeetChildren(walk, node, children)) {
        for (const Met& child : children)
            if (!child.loaded) wanted.push_back({node.splitError, child.key, child.distance});
        if (UnderCamera(walk, node)) walk.out.levelsShortUnderCamera = LevelsWantedUnderCamera(walk, node, pixelError);
        return draw();
    }
    const float childEnd = float(
        SplitDistance(walk.layout, node.key.level, node.bounds.detail, float(pixelError), walk.rules.pixelsPerTangent));
    // Nearest first, so that the land is drawn roughly front to back and
    // hidden slopes fail the depth test before they are shaded.
    std::stable_sort(children.begin(), children.end(), Nearer);
    for (const Met& child : children) Select(walk, child, childEnd, pixelError, wanted);
}

}  // namespace

void SelectNodes(const LandLayout& layout, const SelectionRules& rules, const ViewFrustum& view, double cameraX,
                 double cameraY, double cameraZ, const NodeLookup& lookup, Selection& out, const GlobeSight* globe) {
    out.drawn.clear();
    out.wanted.clear();
    out.visited = 0;
    out.levelsShortUnderCamera = 0;
    Walk walk{layout, rules, view, cameraX, cameraY, cameraZ, lookup, out, globe};
    std::vector<Met> roots = MeetRoots(walk);
    std::stable_sort(roots.begin(), roots.end(), Nearer);
    const double needed = ErrorInEffect(walk, roots);
    const double pixelError = std::max(needed, double(rules.easedError));
    out.pixelError = float(pixelError);
    out.easing = pixelError > needed;
    std::vector<Want> wanted;
    for (const Met& root : roots) Select(walk, root, 1e30f, pixelError, wanted);
    // Most needed first; among equals (all within their least distance),
    // coarsest and nearest first.
    std::sort(wanted.begin(), wanted.end(), [](const Want& a, const Want& b) {
        if (a.need != b.need) return a.need > b.need;
        if (a.key.level != b.key.level) return a.key.level > b.key.level;
        return a.distance < b.distance;
    });
    for (const Want& want : wanted) out.wanted.push_back(want.key);
}
