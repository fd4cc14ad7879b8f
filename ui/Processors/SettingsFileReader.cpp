#include "Processors/SettingsFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace
{
enum class Bytes { missing, read, unusable };

// The file's bytes, when it is a regular file of at most maxBytes. Opened before it is
// checked, with O_NONBLOCK, so a pipe at the path cannot block us.
Bytes readRegularFile(const juce::File& file, juce::int64 maxBytes, std::string& bytes)
{
    const auto path = file.getFullPathName();
    const int fd = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Nothing there, or a link to nothing: no file, as for the framework.
    if (fd < 0)
        return errno == ENOENT ? Bytes::missing : Bytes::unusable;

    auto result = Bytes::unusable;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maxBytes)
    {
        // Room for the size fstat saw and one byte more, which notices a file that grew since;
        // a growing file gets more room, up to one byte past the limit.
        const auto limit = static_cast<size_t>(maxBytes) + 1;
        bytes.resize(static_cast<size_t>(info.st_size) + 1);
        size_t total = 0;
        for (;;)
        {
            if (total == bytes.size())
            {
                if (bytes.size() == limit)
                    break;
                bytes.resize(std::min(limit, bytes.size() * 2));
            }
            const auto n = ::read(fd, bytes.data() + total, bytes.size() - total);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                total = limit;
            if (n <= 0)
                break;
            total += static_cast<size_t>(n);
        }
        if (total <= static_cast<size_t>(maxBytes))
        {
            bytes.resize(total);
            result = Bytes::read;
        }
    }
    ::close(fd);
    return result;
}

// The zlib stream `packed` unpacked, when it ends exactly at the end of `packed` with a good
// checksum and unpacks to at most maxBytes.
bool inflateWhole(const char* packed, size_t size, size_t maxBytes, std::string& content)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed));
    stream.avail_in = static_cast<uInt>(size);

    content.clear();
    int status = Z_OK;
    while (status == Z_OK)
    {
        const size_t used = content.size();
        if (used > maxBytes)
            break;
        // Grows in steps up to one byte past the limit.
        const size_t room = std::min<size_t>(std::max<size_t>(used, 1 << 16), maxBytes + 1 - used);
        content.resize(used + room);
        stream.next_out = reinterpret_cast<Bytef*>(content.data() + used);
        stream.avail_out = static_cast<uInt>(room);
        // Z_BUF_ERROR here: the input ended before the stream did.
        status = inflate(&stream, Z_NO_FLUSH);
        content.resize(used + room - stream.avail_out);
    }
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0 && content.size() <= maxBytes;
    inflateEnd(&stream);
    return whole;
}

uint32_t readLittleEndian32(const char* p)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) | static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8
           | static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}
} // namespace

bool SettingsFileReader::parseContent(const char* data, size_t size, juce::StringPairArray& values)
{
    if (size < 4)
        return false;
    const auto count = static_cast<int32_t>(readLittleEndian32(data));
    if (count < 0 || count > maxEntries)
        return false;

    juce::StringPairArray read;
    size_t at = 4;
    // The next zero-terminated string, or false when the content ends first.
    auto next = [&](juce::String& text) {
        const void* end = at < size ? std::memchr(data + at, 0, size - at) : nullptr;
        if (end == nullptr)
            return false;
        const auto length = static_cast<size_t>(static_cast<const char*>(end) - (data + at));
        text = juce::String::fromUTF8(data + at, static_cast<int>(length));
        at += length + 1;
        return true;
    };
    for (int32_t i = 0; i < count; ++i)
    {
        juce::String key, value;
        if (!next(key) || !next(value))
            return false;
        // The framework skips entries without a key; so do we.
        if (key.isNotEmpty())
            read.set(key, value);
    }
    if (at != size)
        return false;
    values = read;
    return true;
}

SettingsFileReader::Result SettingsFileReader::readBytes(const juce::File& file, std::string& bytes)
{
    switch (readRegularFile(file, maxFileBytes, bytes))
    {
        case Bytes::missing:
            return Result::missing;
        case Bytes::unusable:
            return Result::damaged;
        case Bytes::read:
            break;
    }
    return Result::complete;
}

SettingsFileReader::Result SettingsFileReader::parse(const std::string& bytes, juce::StringPairArray& values)
{
    if (bytes.size() < 4)
        return Result::damaged;

    const auto magic = std::string_view(bytes).substr(0, 4);
    if (magic == "CPRP")
    {
        std::string content;
        if (!inflateWhole(bytes.data() + 4, bytes.size() - 4, maxContentBytes, content))
            return Result::damaged;
        return parseContent(content.data(), content.size(), values) ? Result::complete : Result::damaged;
    }
    if (magic == "PROP" && bytes.size() - 4 <= maxContentBytes)
        return parseContent(bytes.data() + 4, bytes.size() - 4, values) ? Result::complete : Result::damaged;
    return Result::damaged;
}

SettingsFileReader::Result SettingsFileReader::read(const juce::File& file, juce::StringPairArray& values)
{
    std::string bytes;
    const auto result = readBytes(file, bytes);
    return result == Result::complete ? parse(bytes, values) : result;
}
