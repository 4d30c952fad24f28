// drawlayer.cpp: the current drawing layer.
#include <kelvara/drawlayer.hpp>

namespace kelvara {

namespace {
NullDrawLayer& nullLayer()
{
    static NullDrawLayer layer;
    return layer;
}
// Not owned: a layer set here must outlive its use, and null makes drawLayer() fall back to the
// shared null layer.
DrawLayer* gCurrentLayer = nullptr;
}  // namespace

DrawLayer& drawLayer() { return gCurrentLayer ? *gCurrentLayer : nullLayer(); }

void setDrawLayer(DrawLayer* layer) { gCurrentLayer = layer; }

DrawLayerScope::DrawLayerScope(DrawLayer& layer) : previous_(gCurrentLayer) { gCurrentLayer = &layer; }

// Puts back the pointer saved at construction, null included, so nested scopes must end in reverse
// order.
DrawLayerScope::~DrawLayerScope() { gCurrentLayer = previous_; }

}  // namespace kelvara
