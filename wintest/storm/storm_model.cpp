#include "storm_model.h"

#include <string.h>

namespace storm {

void InitialModel(Model *model)
{
    memset(model, 0, sizeof *model);
    model->drag = -1;
    model->capture = Capture::None;
}

// The first size bytes, never more than the block; a record the copy reached
// that is no curve becomes the diagonal in its first two slots.
void LoadBlock(Model *model, const uint8_t *data, int32_t size)
{
    if (data == nullptr || size <= 0)
        return;
    if (size > (int32_t)sizeof(Block))
        size = (int32_t)sizeof(Block);
    memcpy(&model->block, data, (size_t)size);
    for (int32_t g = 0; g * (int32_t)sizeof(Curve) < size; g++)
        if (!reference::IsCurve(model->block.curves[g]))
            reference::Reset(&model->block.curves[g]);
}

// Every edit, switch and reset invalidates the whole editor once.
static void Invalidate(Model *model)
{
    model->invalid = true;
    model->invalidations++;
}

static void Show(Model *model, int32_t graph)
{
    model->shown = graph;
    model->titleGraph = graph + 1;
    Invalidate(model);
}

// A second start-up in one process finds the editor's class registered and
// fails, changing nothing.
bool StartUp(Model *model)
{
    if (model->classRegistered)
        return false;
    model->classRegistered = true;
    model->running = true;
    for (Curve &curve : model->block.curves)
        reference::Reset(&curve);
    model->drag = -1;
    model->shown = 0;
    model->titleGraph = 1;
    model->invalid = true;  // the new window waits for its first paint
    return true;
}

void ShutDown(Model *model)
{
    if (!model->running)
        return;
    model->running = false;
    model->invalid = false;
    if (model->capture == Capture::Editor)
        model->capture = Capture::None;
}

int Command(Model *model, uintptr_t wParam)
{
    if (!model->running)
        return 0;
    switch (wParam & 0xFFFF) {
    case 40007:
        Show(model, model->shown > 0 ? model->shown - 1 : 0);
        return 0;
    case 40008:
        Show(model, model->shown < 63 ? model->shown + 1 : 63);
        return 0;
    case 40009:
        reference::Reset(&model->block.curves[model->shown]);
        Invalidate(model);
        return 1;
    case 1234:
        return 1;
    }
    return 0;
}

// The arrow keys and Delete do what the menu's previous, next and reset
// items do.
int Key(Model *model, uintptr_t wParam)
{
    switch (wParam) {
    case 0x25:
        return Command(model, 40007);
    case 0x27:
        return Command(model, 40008);
    case 0x2E:
        return Command(model, 40009);
    }
    return 0;
}

void Press(Model *model, int32_t x, int32_t y, bool ctrl)
{
    if (!model->running)
        return;
    Curve *curve = &model->block.curves[model->shown];
    int32_t hit = reference::HitTest(*curve, x, y);
    if (ctrl) {
        if (hit == -1 ? reference::Insert(curve, x, y) : reference::Delete(curve, hit))
            Invalidate(model);
        return;
    }
    model->drag = hit;
    if (hit != -1)
        model->capture = Capture::Editor;
}

void Move(Model *model, int32_t x, int32_t y)
{
    if (!model->running || model->drag == -1)
        return;
    reference::Move(&model->block.curves[model->shown], model->drag, x, y);
    Invalidate(model);
}

// The release ends the drag; the editor gives up the mouse only if it still
// holds it.
void Release(Model *model)
{
    if (!model->running || model->drag == -1)
        return;
    model->drag = -1;
    if (model->capture == Capture::Editor)
        model->capture = Capture::None;
}

}  // namespace storm
