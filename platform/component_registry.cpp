/*
 * Keeps a registry of component libraries in an INI file and creates objects from them.
 * createComponent resolves a class id or ProgID through findComponent, then has the library loaded
 * and its exported function make the object. The resulting ComponentPtr carries the library's
 * destroy function and a share in its handle, so the library's own code frees the object while the
 * handle is still held. The Variant conversions serve the arguments of dispatch calls.
 */
#include "platform/component_registry.h"

#include "platform/profile.h"
#include "platform/program_folder.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace platform {

namespace {
constexpr const char* kClsidSection = "CLSID";
constexpr const char* kProgIdSection = "ProgID";
constexpr const char* kNamesSection = "Names";

using CreateFn = int (*)(const char*, DispatchObject**);
using DestroyFn = void (*)(DispatchObject*);
}  // namespace

// Text and references do not convert: the answer is false and *out is left alone. A long of 70000
// narrows to 4464.
bool Variant::toShort(std::int16_t* out) const {
  if (const auto* s = std::get_if<std::int16_t>(&value_)) {
    *out = *s;
    return true;
  }
  if (const auto* l = std::get_if<std::int32_t>(&value_)) {
    *out = static_cast<std::int16_t>(*l);
    return true;
  }
  return false;
}

bool Variant::toLong(std::int32_t* out) const {
  if (const auto* s = std::get_if<std::int16_t>(&value_)) {
    *out = *s;
    return true;
  }
  if (const auto* l = std::get_if<std::int32_t>(&value_)) {
    *out = *l;
    return true;
  }
  return false;
}

std::int16_t* Variant::shortRef() const {
  const auto* p = std::get_if<std::int16_t*>(&value_);
  return p != nullptr ? *p : nullptr;
}

// Runs before unique_ptr destroys the deleter itself, so the share in library is dropped only
// after destroy has returned.
void ComponentDeleter::operator()(DispatchObject* object) const {
  if (object == nullptr) return;
  if (destroy != nullptr) destroy(object);
}

std::string componentRegistryPath() { return configFolder() + "/components.ini"; }

// The class entry is written first and a failure stops the rest, so a false answer can leave
// earlier keys in the file.
bool registerComponent(const ComponentEntry& entry) {
  if (entry.clsid.empty() || entry.libraryPath.empty()) return false;
  makePrivateFolder(configFolder());
  const std::string path = componentRegistryPath();
  bool ok = writeProfileString(path, kClsidSection, entry.clsid, entry.libraryPath);
  if (ok && !entry.progId.empty()) ok = writeProfileString(path, kProgIdSection, entry.progId, entry.clsid);
  if (ok && !entry.typeName.empty()) ok = writeProfileString(path, kNamesSection, entry.clsid, entry.typeName);
  return ok;
}

bool unregisterComponent(const std::string& clsid) {
  const std::string path = componentRegistryPath();
  bool ok = true;
  // ProgIDs are keys that point at the class id, so they have to be searched by value. The
  // deletions stand to the left of && so that an earlier failure does not skip them.
  for (const std::string& progId : profileKeys(path, kProgIdSection)) {
    if (getProfileString(path, kProgIdSection, progId, "") == clsid)
      ok = deleteProfileKey(path, kProgIdSection, progId) && ok;
  }
  ok = deleteProfileKey(path, kNamesSection, clsid) && ok;
  return deleteProfileKey(path, kClsidSection, clsid) && ok;
}

bool findComponent(const std::string& clsidOrProgId, ComponentEntry* out) {
  const std::string path = componentRegistryPath();
  std::string clsid = clsidOrProgId;
  std::string progId;
  // Has to precede front(), which is undefined on an empty string.
  if (clsid.empty()) return false;
  if (clsid.front() != '{') {
    progId = clsid;
    clsid = getProfileString(path, kProgIdSection, progId, "");
    if (clsid.empty()) return false;
  }
  const std::string library = getProfileString(path, kClsidSection, clsid, "");
  if (library.empty()) return false;
  if (out != nullptr) {
    out->clsid = clsid;
    // Stays empty when the lookup was by class id; the ProgID is not searched for in reverse.
    out->progId = progId;
    out->typeName = getProfileString(path, kNamesSection, clsid, "");
    out->libraryPath = library;
  }
  return true;
}

int createComponent(const std::string& clsidOrProgId, ComponentPtr* out, std::string* error) {
  ComponentEntry entry;
  if (!findComponent(clsidOrProgId, &entry)) {
    if (error != nullptr) *error = "not registered: " + clsidOrProgId;
    return kComponentNotRegistered;
  }
  return createComponentFromLibrary(entry.libraryPath, entry.clsid, out, error);
}

int createComponentFromLibrary(const std::string& libraryPath, const std::string& clsid, ComponentPtr* out,
                               std::string* error) {
  // RTLD_LOCAL keeps two libraries' private symbols apart; the library's own
  // dependencies (platform, vulay30) are shared by the loader as usual; the
  // library is never unloaded, since Qt keeps pointers into a loaded library.
  void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    if (error != nullptr) *error = dlerror();
    return kComponentLoadFailed;
  }
  // From here on, a failing return gives the handle back through dlclose; on success the share
  // moves into the ComponentPtr.
  std::shared_ptr<void> library(handle, [](void* h) { dlclose(h); });
  auto create = reinterpret_cast<CreateFn>(dlsym(handle, "brindel_component_create"));
  auto destroy = reinterpret_cast<DestroyFn>(dlsym(handle, "brindel_component_destroy"));
  if (create == nullptr || destroy == nullptr) {
    if (error != nullptr) *error = "no component entry points in " + libraryPath;
    return kComponentLoadFailed;
  }
  DispatchObject* object = nullptr;
  const int code = create(clsid.c_str(), &object);
  // A code of 0 without an object counts as a load failure, while the library's own nonzero code
  // goes back unchanged.
  if (code != 0 || object == nullptr) {
    if (error != nullptr) *error = "the library refused to create " + clsid;
    return code != 0 ? code : kComponentLoadFailed;
  }
  *out = ComponentPtr(object, ComponentDeleter{std::move(library), destroy});
  return 0;
}

}  // namespace platform
