#pragma once

namespace tools::initdb {
class Registry;
}

// The installer objects around goods prices: the customers' tag-price functions and the batch
// update that the bill-line reports call, and the list of the tag-price rules.
namespace tools::initdb::app {

void RegisterGoodsPriceObjects(Registry& registry);

}  // namespace tools::initdb::app
