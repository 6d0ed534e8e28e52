#pragma once

namespace tools::initdb {
class Registry;
}  // namespace tools::initdb

namespace tools::initdb::app {

/// The staff users' list procedure and the views of their roles and shops; the list procedures of
/// the name-keyed business dictionaries.
void RegisterUserObjects(Registry& registry);

}  // namespace tools::initdb::app
