#pragma once

namespace tools::initdb {
class Registry;
struct Installer;
}  // namespace tools::initdb

namespace tools::initdb::app {

/// The installer's own objects of the application step (the shared views and
/// functions, the ERP union views and tables) and its patch steps.
void RegisterInstallerObjects(Registry& registry);

/// The application step: tables, the patch order, the creation order of the
/// procedures and functions, then the views. Throws on the first failure.
void InitBegin(Installer& installer);

}  // namespace tools::initdb::app
