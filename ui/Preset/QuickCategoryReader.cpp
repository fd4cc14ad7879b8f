#include "Preset/QuickCategoryReader.h"

#include <cstring>
#include <string>

namespace
{
bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isNameChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':'
           || c == '.';
}

struct Element
{
    std::string name;
    std::string allText; // the text of the element and of everything inside it, in order
    std::vector<Element> children; // kept at depth 3 only (the array's strings)
};

class Reader
{
public:
    Reader(const char* text, size_t length) : p(text), end(text + length) {}

    std::optional<std::vector<juce::String>> run()
    {
        if (!skipProlog())
            return std::nullopt;
        if (p == end || *p != '<' || p + 1 == end || !isNameChar(static_cast<unsigned char>(p[1])))
            return std::nullopt;

        Element root;
        if (!readElement(root, 1))
            return std::nullopt;
        return std::move(categories);
    }

private:
    bool startsWith(const char* text) const
    {
        const size_t n = std::strlen(text);
        return static_cast<size_t>(end - p) >= n && std::memcmp(p, text, n) == 0;
    }

    bool skipTo(const char* marker)
    {
        const size_t n = std::strlen(marker);
        for (const char* q = p; q + n <= end; ++q)
        {
            if (std::memcmp(q, marker, n) == 0)
            {
                p = q + n;
                return true;
            }
        }
        return false;
    }

    // ASCII spacing only: where a document has other characters the framework might take
    // for spacing, the markup checks below do not match and the document is left to it.
    void skipSpaces()
    {
        while (p != end && isSpace(static_cast<unsigned char>(*p)))
            ++p;
    }

    // Header, comments, processing instructions and one document type declaration before
    // the root element.
    bool skipProlog()
    {
        bool doctypeSeen = false;
        for (;;)
        {
            skipSpaces();
            if (startsWith("<!--"))
            {
                p += 4;
                if (!skipTo("-->"))
                    return false;
            }
            else if (startsWith("<?"))
            {
                p += 2;
                if (!skipTo("?>"))
                    return false;
            }
            else if (!doctypeSeen && startsWith("<!DOCTYPE"))
            {
                // Counted the way the framework skips it; an internal subset is left to it.
                doctypeSeen = true;
                p += 9;
                int open = 1;
                while (p != end && open > 0)
                {
                    if (*p == '[')
                        return false;
                    if (*p == '<')
                        ++open;
                    else if (*p == '>')
                        --open;
                    ++p;
                }
                if (open > 0)
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // As PresetParser::categoriesFromPreset walks the tree: the root's first child, its keys,
    // and the first array after the key "Categories". The first child's elements are taken
    // here one by one as they complete, so the document is never kept as a tree.
    void take(Element& element)
    {
        if (categoriesFound)
            return;
        if (element.name == "key")
        {
            key = std::move(element.allText);
        }
        else if (element.name == "array" && key == "Categories")
        {
            for (const auto& word : element.children)
                if (!word.allText.empty())
                    categories.push_back(
                        juce::String::fromUTF8(word.allText.data(), static_cast<int>(word.allText.size())).toLowerCase());
            categoriesFound = true;
        }
    }

    // p is at '<' followed by a name character. Only elements from depth 3 down keep their
    // text; nothing above them reads it.
    bool readElement(Element& element, int depth)
    {
        if (depth > 8)
            return false;
        const bool isFirstTopChild = depth == 2 && !topChildSeen;
        if (depth == 2)
            topChildSeen = true;
        ++p;
        const char* nameStart = p;
        while (p != end && isNameChar(static_cast<unsigned char>(*p)))
            ++p;
        element.name.assign(nameStart, static_cast<size_t>(p - nameStart));

        // Attributes.
        for (;;)
        {
            skipSpaces();
            if (p == end)
                return false;
            if (*p == '/' && p + 1 != end && p[1] == '>')
            {
                p += 2;
                return true;
            }
            if (*p == '>')
            {
                ++p;
                break;
            }
            if (!isNameChar(static_cast<unsigned char>(*p)))
                return false;
            while (p != end && isNameChar(static_cast<unsigned char>(*p)))
                ++p;
            skipSpaces();
            if (p == end || *p != '=')
                return false;
            ++p;
            skipSpaces();
            if (p == end || (*p != '"' && *p != '\''))
                return false;
            const char quote = *p++;
            while (p != end && *p != quote)
            {
                if (*p == '&' || *p == '\0')
                    return false;
                ++p;
            }
            if (p == end)
                return false;
            ++p;
        }

        // Content.
        for (;;)
        {
            const char* beforeSpaces = p;
            skipSpaces();
            if (p == end)
                return false;
            if (*p == '<')
            {
                if (p + 1 == end)
                    return false;
                if (p[1] == '/')
                {
                    const void* close = std::memchr(p, '>', static_cast<size_t>(end - p));
                    if (close == nullptr)
                        return false;
                    p = static_cast<const char*>(close) + 1;
                    return true;
                }
                if (!isNameChar(static_cast<unsigned char>(p[1])))
                    return false;

                Element child;
                if (!readElement(child, depth + 1))
                    return false;
                if (depth >= 3)
                {
                    element.allText += child.allText;
                    if (depth == 3)
                        element.children.push_back(std::move(child));
                }
                else if (isFirstTopChild)
                {
                    take(child);
                }
                continue;
            }

            // A run of text, spacing included; CR LF and lone CR read as LF.
            p = beforeSpaces;
            std::string run;
            bool used = false;
            bool unsure = false; // characters that may or may not count as spacing
            while (p != end && *p != '<')
            {
                // Plain characters in one go.
                const char* start = p;
                while (p != end)
                {
                    const auto c = static_cast<unsigned char>(*p);
                    if (c == '<' || c == '&' || c == '\r' || c == '\0')
                        break;
                    if (c >= 0x80 || (c < 0x20 && !isSpace(c)))
                        unsure = true;
                    else if (!isSpace(c))
                        used = true;
                    ++p;
                }
                run.append(start, static_cast<size_t>(p - start));
                if (p == end || *p == '<')
                    break;

                if (*p == '\0')
                    return false;
                if (*p == '\r')
                {
                    run += '\n';
                    ++p;
                    if (p != end && *p == '\n')
                        ++p;
                    continue;
                }

                static constexpr std::pair<const char*, char> entities[] = {
                    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
                bool known = false;
                for (const auto& [entity, character] : entities)
                {
                    if (startsWith(entity))
                    {
                        run += character;
                        p += std::strlen(entity);
                        known = true;
                        break;
                    }
                }
                if (!known)
                    return false;
                used = true;
            }
            if (p == end)
                return false;
            if (unsure && !used)
                return false;
            if (used && depth >= 3)
                element.allText += run;
        }
    }

    const char* p;
    const char* end;
    bool topChildSeen = false;
    std::string key;
    bool categoriesFound = false;
    std::vector<juce::String> categories;
};
} // namespace

std::optional<std::vector<juce::String>> QuickCategoryReader::read(const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    return Reader(utf8, std::strlen(utf8)).run();
}
