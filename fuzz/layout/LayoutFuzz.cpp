// The layout reader on arbitrary bytes: a load either builds, fails
// silently with a cause, or raises a layout error; nothing it builds is left
// out of the root's tree, and every control it registered is found in it.
#include "2DControl/CtlStatic.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/QelException.h"
#include "platform/FileSystem.h"
#include "platform/PathResolver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool InTree(const CCtlBase* root, const CCtlBase* control)
{
    for (const CCtlBase* c = control; c; c = c->GetParent())
        if (c == root)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The layout file is read from the working folder, so the target works
    // in a folder of its own; the corpus folders it was given stay where
    // they were.
    static std::vector<std::string> absolute;
    static std::vector<char*> args;
    absolute.reserve(std::size_t(*argc));
    for (int i = 0; i < *argc; ++i) {
        const std::string arg = (*argv)[i];
        absolute.push_back(i == 0 || arg.empty() || arg[0] == '-' ? arg : std::filesystem::absolute(arg).string());
    }
    for (std::string& arg : absolute)
        args.push_back(arg.data());
    args.push_back(nullptr);
    *argv = args.data();
    char folder[] = "/tmp/layoutfuzzXXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CQelUIMgr ui;
    static bool cached = false;
    if (!platform::WriteFileAtomic("t.xml", std::vector<std::uint8_t>(data, data + size)))
        std::abort();
    if (!cached) {
        platform::ClearPathCache();
        cached = true;
    }
    CXMLInterfacePharse reader;
    auto root = std::make_unique<CCtlStatic>();
    bool loaded = false, raised = false;
    try {
        loaded = reader.LoadScreen(root.get(), "t.xml");
    } catch (const CQelException& error) {
        raised = true;
        if (std::string(error.GetText()).empty())
            std::abort();
    }
    if (!loaded && !raised && reader.GetLastError().empty())
        std::abort();
    for (const char* name : {"", "a", "b", "w", "l"})
        if (CCtlBase* found = ui.FindControl(name); found && !InTree(root.get(), found))
            std::abort();
    root.reset();
    // The tree went with its root, and its names with it.
    for (const char* name : {"", "a", "b", "w", "l"})
        if (ui.FindControl(name))
            std::abort();
    return 0;
}
