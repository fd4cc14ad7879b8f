#include "Preset/PresetFileReader.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

juce::String PresetFileReader::textFromBytes(const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty())
        return {};
    // Handles the UTF-8 and UTF-16 byte-order marks.
    return juce::String::createStringFromData(bytes.getData(), static_cast<int>(bytes.getSize()));
}

juce::String PresetFileReader::readFile(const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return {};

    // Open first and check what was opened, so a file swapped for a pipe or a device between
    // the check and the read cannot block or flood us. O_NONBLOCK keeps open() itself from
    // waiting on a FIFO.
    const int fd = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};

    juce::MemoryBlock bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maxBytes)
    {
        // Read one byte past the limit to notice a file that grew after fstat.
        bytes.setSize(static_cast<size_t>(maxBytes) + 1);
        size_t total = 0;
        for (;;)
        {
            const auto n = ::read(fd, static_cast<char*>(bytes.getData()) + total, bytes.getSize() - total);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                if (n < 0)
                    total = static_cast<size_t>(maxBytes) + 1;
                break;
            }
            total += static_cast<size_t>(n);
            if (total == bytes.getSize())
                break;
        }
        if (total > static_cast<size_t>(maxBytes))
            bytes.reset();
        else
            bytes.setSize(total);
    }
    ::close(fd);
    return textFromBytes(bytes);
}

juce::String PresetFileReader::readZipEntry(juce::ZipFile& archive, int index)
{
    const auto* entry = archive.getEntry(index);
    if (entry == nullptr || entry->uncompressedSize > maxBytes)
        return {};

    std::unique_ptr<juce::InputStream> stream(archive.createStreamForEntry(index));
    if (stream == nullptr)
        return {};

    // The entry's size is known; one read fills the block, and a byte more than announced
    // marks a lying entry.
    const auto size = static_cast<size_t>(entry->uncompressedSize);
    juce::MemoryBlock bytes(size + 1);
    size_t total = 0;
    while (total < size + 1)
    {
        const int n = stream->read(static_cast<char*>(bytes.getData()) + total, static_cast<int>(size + 1 - total));
        if (n <= 0)
            break;
        total += static_cast<size_t>(n);
    }
    if (total > size)
        return {};
    bytes.setSize(total);
    return textFromBytes(bytes);
}

namespace
{
// Index of `needle` at or after `from`, or npos.
size_t find(const char* text, size_t length, size_t from, const char* needle)
{
    const size_t n = std::strlen(needle);
    for (size_t i = from; i + n <= length;)
    {
        const void* first = std::memchr(text + i, needle[0], length - i - n + 1);
        if (first == nullptr)
            break;
        i = static_cast<size_t>(static_cast<const char*>(first) - text);
        if (std::memcmp(text + i, needle, n) == 0)
            return i;
        ++i;
    }
    return std::string::npos;
}

bool startsWith(const char* text, size_t length, size_t at, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return at + n <= length && std::memcmp(text + at, prefix, n) == 0;
}

bool declaresEntity(const char* text, size_t length)
{
    // "<!ENTITY" in any case, as the framework's parser compares it.
    static constexpr char pattern[] = "entity";
    const size_t n = sizeof(pattern) - 1;
    for (const char* p = static_cast<const char*>(std::memchr(text, '<', length)); p != nullptr;
         p = static_cast<const char*>(std::memchr(p + 1, '<', length - static_cast<size_t>(p + 1 - text))))
    {
        const size_t at = static_cast<size_t>(p - text);
        if (at + 2 + n > length || p[1] != '!')
            continue;
        size_t k = 0;
        while (k < n && (p[2 + k] | 0x20) == pattern[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}
} // namespace

bool PresetFileReader::isAcceptableDocument(const juce::String& text)
{
    // Markup characters are ASCII, so the UTF-8 bytes can be scanned directly.
    const char* s = text.toRawUTF8();
    const size_t length = std::strlen(s);

    // The framework's parser expands internal entities (nested ones included), so a
    // declaration is enough to refuse the document.
    if (declaresEntity(s, length))
        return false;

    int depth = 0;
    size_t i = 0;
    while (i < length)
    {
        if (s[i] != '<')
        {
            const void* next = std::memchr(s + i, '<', length - i);
            if (next == nullptr)
                break;
            i = static_cast<size_t>(static_cast<const char*>(next) - s);
        }

        size_t end = std::string::npos;
        if (startsWith(s, length, i, "<!--"))
        {
            end = find(s, length, i + 4, "-->");
            if (end == std::string::npos)
                return false;
            i = end + 3;
        }
        else if (startsWith(s, length, i, "<![CDATA["))
        {
            end = find(s, length, i + 9, "]]>");
            if (end == std::string::npos)
                return false;
            i = end + 3;
        }
        else if (startsWith(s, length, i, "<?"))
        {
            end = find(s, length, i + 2, "?>");
            if (end == std::string::npos)
                return false;
            i = end + 2;
        }
        else if (startsWith(s, length, i, "<!"))
        {
            // A document type declaration: skip it the way the framework does, counting angle
            // brackets so an internal subset is passed over whole.
            if (depth > 0)
                return false;
            int open = 1;
            size_t k = i + 2;
            for (; k < length && open > 0; ++k)
            {
                if (s[k] == '<')
                    ++open;
                else if (s[k] == '>')
                    --open;
            }
            if (open > 0)
                return false;
            i = k;
        }
        else if (startsWith(s, length, i, "</"))
        {
            end = find(s, length, i + 2, ">");
            if (end == std::string::npos || --depth < 0)
                return false;
            i = end + 1;
        }
        else
        {
            // A start tag; quoted attribute values may hold '>' or '/'.
            char quote = 0;
            size_t k = i + 1;
            for (; k < length; ++k)
            {
                const char c = s[k];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            if (k >= length)
                return false;
            const bool selfClosing = s[k - 1] == '/';
            if (depth + 1 > maxDepth)
                return false;
            if (!selfClosing)
                ++depth;
            i = k + 1;
        }
    }
    return true;
}

std::unique_ptr<juce::XmlDocument> PresetFileReader::openDocument(const juce::String& text)
{
    return std::make_unique<juce::XmlDocument>(isAcceptableDocument(text) ? text : juce::String());
}
