#pragma once
// The Edit Channel tests' data file: the built-in analysis types registered for the test and a
// four-cylinder, four-stroke file of channels of chosen names, abscissa kinds and types
// (cylinder 1, units "bar"). The file is freed after each test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "tests/support/test_support.h"

namespace channel_dialog_test {

struct ChannelShape {
  const char* name;
  uint32_t abscissa;
  uint32_t type;
};

class ChannelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Free_Analysis_Types();
    Initialise_Analysis_Types();
    file_.reset(Create_FileData());
    file_->engine.number_of_cylinders = 4;
    file_->engine.number_of_strokes = 4;
  }
  void TearDown() override {
    file_.reset();
    Free_Analysis_Types();
  }

  ChannelData& Add(const ChannelShape& shape) {
    EXPECT_TRUE(Add_Channel(file_.get(), nullptr, shape.name, true));
    ChannelData& c = file_->channels[file_->number_of_channels - 1];
    c.abscissa.type = shape.abscissa;
    c.type = shape.type;
    c.cylinder = 1;
    std::strcpy(c.units, "bar");
    return c;
  }
  void Add(std::initializer_list<ChannelShape> shapes) {
    for (const ChannelShape& shape : shapes) Add(shape);
  }
  ChannelData& Channel(uint32_t n) { return file_->channels[n]; }

  FilePtr file_;
};

}  // namespace channel_dialog_test
