#pragma once

// The slices of a walk over the route table as the types of a typed suite: one suite a slice, as
// the engine shards divide whole suites.
//
//   template <class Slice> class MyWalk : public MyWalkTsql {};
//   TYPED_TEST_SUITE(MyWalk, testsupport::SliceTypes<4>);
//   TYPED_TEST(MyWalk, X) { this->WalkSlice(TypeParam::value); }

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>
#include <utility>

namespace testsupport {

template <class Sequence>
struct SliceIndexes;
template <size_t... I>
struct SliceIndexes<std::index_sequence<I...>> {
    using type = ::testing::Types<std::integral_constant<size_t, I>...>;
};

/// The types 0 … N-1, each an std::integral_constant<size_t, i>.
template <size_t N>
using SliceTypes = typename SliceIndexes<std::make_index_sequence<N>>::type;

}  // namespace testsupport
