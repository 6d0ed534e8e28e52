#pragma once

namespace tools::initdb {
class Registry;
}

namespace tools::initdb::app {

/// The list procedures of the goods dictionaries (most one text of a shared block each) and the
/// view of the size groups' sizes.
void RegisterGoodsDictObjects(Registry& registry);

}  // namespace tools::initdb::app
