// drawlayer.cpp: the current drawing layer.
#include <kelvara/drawlayer.hpp>

namespace kelvara {

namespace {
// The null layer keeps nothing that drawing changes, so every thread may share it.
NullDrawLayer& nullLayer()
{
    static NullDrawLayer layer;
    return layer;
}

// Each thread's current layer, like each thread's current world.
thread_local DrawLayer* tCurrentLayer = nullptr;
}  // namespace

DrawLayer& drawLayer() { return tCurrentLayer != nullptr ? *tCurrentLayer : nullLayer(); }

void setDrawLayer(DrawLayer* layer) { tCurrentLayer = layer; }

DrawLayerScope::DrawLayerScope(DrawLayer& layer) : previous_(tCurrentLayer) { tCurrentLayer = &layer; }

DrawLayerScope::~DrawLayerScope() { tCurrentLayer = previous_; }

}  // namespace kelvara
