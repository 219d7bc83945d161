// Test names for the rows of a table test: a row's own Name, letters and
// digits kept and the rest turned into '_', as Google Test requires.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testing_support {

struct ByName {
    template <typename Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const {
        std::string name = info.param.Name;
        for (char& c : name) {
            if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
                c = '_';
            }
        }
        return name;
    }
};

}  // namespace testing_support
