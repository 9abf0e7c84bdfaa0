// SPDX-License-Identifier: GPL-2.0-or-later
// The native twin loaded the way the player loads the real module: by file,
// then QueryModule by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "module/module_descriptor.h"

namespace {

// Loads the module from its file for each test and unloads it at the end of the test's scope.
// Tests assert the handle before they call query(), which looks the entry point up by name and
// casts it; the descriptor that returns leads to the hooks, the name and the drawing routine. All
// of these live in the loaded module, so they hold only while the Module object does.
struct Module {
  void* handle = dlopen(VORTIGA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ~Module() {
    if (handle) dlclose(handle);
  }
  QueryModuleRoutine query() const {
    return reinterpret_cast<QueryModuleRoutine>(dlsym(handle, "QueryModule"));
  }
};

TEST(Module, DescriptorHoldsItsSevenWords) {
  Module module;
  ASSERT_NE(module.handle, nullptr) << dlerror();
  const QueryModuleRoutine query = module.query();
  ASSERT_NE(query, nullptr);
  const ModuleDescriptor* descriptor = query();
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(query(), descriptor) << "every call returns the same descriptor";
  EXPECT_EQ(descriptor->headWord, 0);
  EXPECT_EQ(descriptor->hostBits, 7);
  ASSERT_NE(descriptor->voidHook, nullptr);
  ASSERT_NE(descriptor->drawFrame, nullptr);
  ASSERT_NE(descriptor->successHookA, nullptr);
  EXPECT_EQ(descriptor->successHookA, descriptor->successHookB);
  // Compared as void* because the two hooks have different function types.
  EXPECT_NE(reinterpret_cast<void*>(descriptor->voidHook), reinterpret_cast<void*>(descriptor->successHookA));
  EXPECT_EQ(descriptor->successHookA(), 1);
  EXPECT_EQ(descriptor->successHookB(), 1);
  descriptor->voidHook();
  EXPECT_EQ(descriptor->headWord, 0) << "VoidHook changes nothing";
}

TEST(Module, DisplayNameIsEighteenBytesAndAZero) {
  Module module;
  ASSERT_NE(module.handle, nullptr) << dlerror();
  const char* name = module.query()()->displayName;
  const char expected[] = {'V', 'o', 'r', 't', 'i', 'g', 'a', ' ', '1', '.',
                           '0', ' ', ':', ':', ' ', 'Q', 'Z', 'K', '\0'};
  // The zero is compared too, 19 bytes in all, so a longer name fails.
  EXPECT_EQ(std::memcmp(name, expected, sizeof expected), 0);
}

TEST(Module, DrawFrameThroughTheDescriptorReturnsOne) {
  Module module;
  ASSERT_NE(module.handle, nullptr) << dlerror();
  AudioSnapshot snapshot{};
  std::uint32_t pixels[16] = {};
  EXPECT_EQ(module.query()()->drawFrame(pixels, 4, 4, 4, &snapshot), 1);
  // With a pitch of 4, index 8 is row 2, column 0.
  EXPECT_EQ(pixels[8], 0xFF7FFF00u);
  EXPECT_EQ(module.query()()->drawFrame(nullptr, 0, 0, 0, &snapshot), 1);
}

}  // namespace
