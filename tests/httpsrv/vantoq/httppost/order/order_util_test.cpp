#include <gtest/gtest.h>

#include "httpsrv/vantoq/httppost/order/order_util.h"

namespace httpsrv::vantoq::httppost::order {
namespace {

TEST(OrderAddressBlock, ReadAndReplaced) {
    struct Case {
        const char* remark;
        const char* address;   // AddressOfRemark
        const char* replaced;  // RemarkWithAddress(remark, "N1")
    } cases[] = {
        {"", "", "{发货地址:N1}"},
        {"{发货地址:A12}送到门口", "A12", "{发货地址:N1}送到门口"},
        {"{发货地址:A12}", "A12", "{发货地址:N1}"},
        {"送到门口{发货地址:A12}", "", "{发货地址:N1}送到门口{发货地址:A12}"},
        // A block without its end: no address, and the whole old remark stays behind the new block.
        {"{发货地址:A12", "", "{发货地址:N1}{发货地址:A12"},
        {"{发货地址", "", "{发货地址:N1}{发货地址"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressOfRemark(c.remark), c.address) << c.remark;
        EXPECT_EQ(RemarkWithAddress(c.remark, "N1"), c.replaced) << c.remark;
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::order
