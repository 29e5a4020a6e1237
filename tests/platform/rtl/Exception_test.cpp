/*
 * Checks that a handler catching std::exception can call RethrowIfOutOfMemory to let a failure to
 * allocate escape to an outer catch. All other exceptions become the item's message.
 */
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <new>

namespace {

// What a handler that turns failures into an item's message does with each kind of exception.
std::string Handle(void (*Raise)()) {
  try {
    try {
      Raise();
    } catch (const std::exception& Caught) {
      // std::bad_array_new_length derives from std::bad_alloc, so the outer catch takes it too.
      RethrowIfOutOfMemory(Caught);
      return std::string("item failed: ") + Caught.what();
    }
  } catch (const std::bad_alloc&) {
    return "out of memory passed on";
  }
  return "nothing raised";
}

} // namespace

TEST(Exception, WantOfMemoryPassesThroughAnItemsHandlerAndOtherFailuresStay) {
  EXPECT_EQ(Handle([] { throw std::bad_alloc(); }), "out of memory passed on");
  EXPECT_EQ(Handle([] { throw std::bad_array_new_length(); }), "out of memory passed on");
  EXPECT_EQ(Handle([] { throw EConvertError("\"x\" is an invalid integer"); }),
            "item failed: \"x\" is an invalid integer");
  EXPECT_EQ(Handle([] { throw std::runtime_error("disk full"); }), "item failed: disk full");
}
