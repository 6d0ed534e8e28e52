#pragma once

namespace tools::initdb {
class Registry;
}

namespace tools::initdb::app {

/// The list procedures of the first-generation goods dictionaries, one text of a shared block each.
void RegisterGoodsDictObjects(Registry& registry);

}  // namespace tools::initdb::app
