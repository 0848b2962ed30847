#pragma once
// A scratch folder per test, and small helpers to put bytes in files and read
// them back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

class TempDir {
public:
    TempDir()
    {
#ifdef _WIN32
        // No mkdtemp on Windows: a random name in the user's temporary folder,
        // which create_directory refuses to share.
        namespace fs = std::filesystem;
        std::random_device random;
        for (int attempt = 0; m_path.empty() && attempt < 100; ++attempt) {
            const fs::path path = fs::temp_directory_path() / ("newaddr-test-" + std::to_string(random()));
            if (fs::create_directory(path))
                m_path = path.u8string();
        }
        if (m_path.empty())
            throw std::runtime_error("no temporary folder");
#else
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/newaddr-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        // An unprivileged child process must be able to reach files in here.
        ::chmod(m_path.c_str(), 0755);
#endif
    }
    ~TempDir()
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Folders a test made read-only must be writable again to be emptied.
        for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::end(it); it.increment(ec))
            if (it->is_directory(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_path, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    std::string path(const std::string &name = "") const { return name.empty() ? m_path : m_path + "/" + name; }

private:
    std::string m_path;
};

inline void writeBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline std::string readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, sorted.
inline std::vector<std::string> folderEntries(const std::string &path)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline mode_t modeOf(const std::string &path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The bytes of a string literal, zero bytes included.
template <std::size_t N>
std::string bytesOf(const char (&literal)[N])
{
    return std::string(literal, N - 1);
}
