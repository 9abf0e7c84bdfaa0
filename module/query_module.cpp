// SPDX-License-Identifier: GPL-2.0-or-later
#include "module/module_descriptor.h"
#include "visualizer/draw_frame.h"

namespace {

// QueryModule hands out one constant descriptor, whose hooks do nothing or return 1, leaving the
// drawing to DrawFrame.
void VoidHook() {}

std::int32_t SuccessHook() { return 1; }

constexpr ModuleDescriptor kDescriptor = {
    0, kDisplayName, 7, VoidHook, DrawFrame, SuccessHook, SuccessHook,
};

}  // namespace

extern "C" const ModuleDescriptor* QueryModule() { return &kDescriptor; }
