// Uses the shared library only through its public header and exported names,
// against the development server running as a program of its own.
#include "Lerko/Lerko.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace testing_support;

class Timer final : public INormalTimer {
public:
    std::uint32_t Now() override { return now; }
    bool HasElapsed(std::uint32_t* stamp, std::uint32_t ms, bool restamp) override
    {
        if (now - *stamp <= ms)
            return false;
        if (restamp)
            *stamp = now;
        return true;
    }
    std::uint32_t now = 5000;
};

class Listener final : public IMsgListener {
public:
    void OnMessage(CMsg* message) override
    {
        ids.push_back(message->GetID());
        if (message->GetID() == 777) {
            char text[64] = {};
            *message >> text;
            this->text = text;
        }
    }
    std::vector<std::uint16_t> ids;
    std::string text;
};

class ExportsTest : public TempDirTest {};

TEST_F(ExportsTest, ConnectSendReceiveThroughTheSharedLibrary)
{
    WriteFileBytes("install.cfg", "KeyBytePosition = 11\nServerConfigKey = 0011223344556677\n");
    // "hello" as the server's canned answer, encrypted.
    WriteFileBytes("script.txt",
                   "key\nexpect 2068 plain\nexpect 1500 enc 2a000000 6e616d6500\nsend 777 enc 68656c6c6f00\n");
    ChildProcess server;
    ASSERT_TRUE(server.Start({BuiltProgram("tools/devserver/devserver").string(), "--port", "0", "--script",
                              "script.txt"},
                             Dir(), {}, Dir() / "server.log"));
    int port = 0;
    for (int i = 0; i < 500 && port == 0; ++i) {
        const std::string log = ReadFileBytes(Dir() / "server.log");
        if (const auto at = log.find("127.0.0.1:"); at != std::string::npos)
            port = std::atoi(log.c_str() + at + 10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(port, 0);

    Timer timer;
    SetNormalTime(&timer);
    INetHandler* handler = CreateLerko();
    ASSERT_NE(handler, nullptr);
    Listener listener;
    handler->m_listeners.push_back(&listener);
    ASSERT_TRUE(handler->Connect("127.0.0.1", static_cast<std::uint16_t>(port)));

    const auto until = [&](auto done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            handler->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    ASSERT_TRUE(until([&] { return handler->IsConnected() && !listener.ids.empty(); }));
    CMsg request;
    request.ID(1500);
    std::int32_t value = 42;
    request.WriteData(&value, 4);
    request << "name";
    EXPECT_TRUE(handler->Send(&request, true, 0));
    EXPECT_TRUE(until([&] { return listener.text == "hello"; }));
    EXPECT_EQ(server.Wait(std::chrono::seconds(5)), 0) << ReadFileBytes(Dir() / "server.log");

    handler->m_listeners.clear();
    EXPECT_TRUE(handler->Disconnect());
    delete handler;
    SetNormalTime(nullptr);
}

TEST(ExportsListTest, ExportsExactlyTheLibraryInterface)
{
    const auto result = RunProcess({LERKO_NM, "-D", "--defined-only", "-C", BuiltProgram("Tarnwick/libLerko.so").string()},
                                   std::filesystem::current_path());
    if (!result.started || result.exitCode != 0)
        GTEST_SKIP() << "nm is not available";
    std::set<std::string> names;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        // "<address> <type> <name>"
        const auto first = line.find(' ');
        const auto second = line.find(' ', first + 1);
        if (second != std::string::npos)
            names.insert(line.substr(second + 1));
    }
    const std::set<std::string> expected = {
        "CreateLerko()",
        "SetNormalTime(void*)",
        // The cipher, for the companion's reader of the server configuration.
        "DesCrypt(unsigned char*, unsigned char const*, int, unsigned char const*, int, bool)",
        "CMsg::CMsg()",
        "CMsg::CMsg(CMsg const&)",
        "CMsg::~CMsg()",
        "CMsg::operator=(CMsg const&)",
        "CMsg::operator<<(char const*)",
        "CMsg::operator<<(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&)",
        "CMsg::operator>>(char*)",
        "CMsg::operator>>(char*&)",
        "CMsg::Clear()",
        "CMsg::ID(unsigned short)",
        "CMsg::GetID()",
        "CMsg::GetSize()",
        "CMsg::GetTotalSize()",
        "CMsg::GetBuff()",
        "CMsg::ReadData(void*, int)",
        "CMsg::WriteData(void*, int)",
        "CMsg::WriteInData(void*, int)",
        "vtable for CMsg",
        // The message's type information: programs checked for their dynamic
        // types find it here, where the class is defined.
        "typeinfo for CMsg",
        "typeinfo name for CMsg",
    };
    EXPECT_EQ(names, expected);
}

// The symbols a program defines or takes from its libraries, by nm's listing.
[[maybe_unused]] std::set<std::string> Symbols(const std::string& program, bool defined)
{
    std::vector<std::string> argv = {LERKO_NM, "-C", program};
    argv.push_back(defined ? "--defined-only" : "--undefined-only");
    const auto result = RunProcess(argv, std::filesystem::current_path());
    std::set<std::string> names;
    if (!result.started || result.exitCode != 0)
        return names;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        // "[address] <type> <name>": the address is missing for an undefined name.
        std::size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos)
            continue;
        if (line.find(' ', at) == at + 1)
            names.insert(line.substr(at + 2));
        else if (const auto type = line.find_first_not_of(' ', line.find(' ', at)); type != std::string::npos)
            names.insert(line.substr(type + 2));
    }
    return names;
}

// The names of the network handler's and the cipher's code: its classes
// (with their tables and type information) and its functions.
[[maybe_unused]] bool IsHandlerName(const std::string& name)
{
    static const char* const kClasses[] = {"CNetHandler",  "CNetHandlerBase", "CGameNetHandler", "CNetThread",
                                           "CThreadBase",  "CSocketBase",     "CTcpSocket",      "CMsgQueue",
                                           "PendingRequest"};
    static const char* const kFunctions[] = {"CreateLerko(",      "SetNormalTime(",       "DesCrypt(",
                                             "NetThreadCallback(", "ReadKeyBytePosition(", "FrameSizeAt(",
                                             "IsPlainId(",         "GetNormalTime("};
    const auto startsWith = [&name](const std::string& prefix) { return name.rfind(prefix, 0) == 0; };
    for (const std::string c : kClasses)
        for (const std::string& prefix : {c + "::", "vtable for " + c, "typeinfo for " + c, "typeinfo name for " + c,
                                          "VTT for " + c, "guard variable for " + c + "::"})
            if (startsWith(prefix) && (prefix.back() == ':' || name.size() == prefix.size()))
                return true;
    for (const char* f : kFunctions)
        if (startsWith(f))
            return true;
    return false;
}

// The companion takes its network handler and the cipher from the shared
// library: no name of their code is in the program, nor any name the library
// exports; it takes the library's entry points and the cipher from the
// library, and names the library it needs. Not built where the sanitizer's
// checks of dynamic types build the handler's code into the companion: the
// thread checker's build holds it.
#ifndef LERKO_HANDLER_BUILT_IN
TEST(ExportsListTest, TheCompanionTakesItsHandlerAndCipherFromTheSharedLibrary)
{
    const std::string program = BuiltProgram("Tarnwick/Twirlet").string();
    const std::set<std::string> defined = Symbols(program, true);
    if (defined.empty())
        GTEST_SKIP() << "nm is not available or the companion is not built";
    const std::set<std::string> undefined = Symbols(program, false);
    for (const char* entry : {"CreateLerko()", "SetNormalTime(void*)",
                              "DesCrypt(unsigned char*, unsigned char const*, int, unsigned char const*, int, bool)"})
        EXPECT_EQ(undefined.count(entry), 1u) << entry;
    for (const std::string& name : defined)
        EXPECT_FALSE(IsHandlerName(name)) << name;
    const auto exports = RunProcess({LERKO_NM, "-D", "--defined-only", "-C",
                                     BuiltProgram("Tarnwick/libLerko.so").string()},
                                    std::filesystem::current_path());
    ASSERT_TRUE(exports.started);
    std::istringstream lines(exports.output);
    std::string line;
    int exported = 0;
    while (std::getline(lines, line)) {
        const auto first = line.find(' ');
        const auto second = line.find(' ', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string name = line.substr(second + 1);
        ++exported;
        // The message's type information may be emitted wherever the class
        // is used; its code may not.
        if (name.rfind("typeinfo", 0) != 0 && name.rfind("vtable", 0) != 0) {
            EXPECT_EQ(defined.count(name), 0u) << name;
        }
    }
    EXPECT_GT(exported, 0);
    const auto dynamic = RunProcess({LERKO_READELF, "-d", program}, std::filesystem::current_path());
    ASSERT_TRUE(dynamic.started && dynamic.exitCode == 0) << dynamic.output;
    EXPECT_NE(dynamic.output.find("[libLerko.so]"), std::string::npos);
}
#endif

class CopiedBuildTest : public TempDirTest {};

// The companion finds the library beside itself and nowhere else: a copy of
// the two in a folder of their own starts (as far as refusing a host that is
// no address, before it needs a display), and the run path names no folder
// of the build.
TEST_F(CopiedBuildTest, TheCompanionFindsTheLibraryBesideItself)
{
    const auto dynamic = RunProcess({LERKO_READELF, "-d", BuiltProgram("Tarnwick/Twirlet").string()}, Dir());
    ASSERT_TRUE(dynamic.started && dynamic.exitCode == 0) << dynamic.output;
    // "Library runpath: [...]" (or rpath), a line each.
    std::istringstream lines(dynamic.output);
    std::string line, paths;
    while (std::getline(lines, line))
        if (const auto at = line.find("path: ["); at != std::string::npos)
            paths += line.substr(at + 6) + "\n";
    EXPECT_EQ(paths, "[$ORIGIN]\n");

    const std::filesystem::path copy = Dir() / "copy";
    std::filesystem::create_directories(copy / "work");
    for (const char* file : {"Tarnwick/Twirlet", "Tarnwick/libLerko.so"})
        std::filesystem::copy_file(BuiltProgram(file), copy / std::filesystem::path(file).filename());
    const auto run = RunProcess({(copy / "Twirlet").string(), "no-host"}, copy / "work");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("usage: Twirlet"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error while loading shared libraries"), std::string::npos) << run.output;
}

} // namespace
