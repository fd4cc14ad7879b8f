#include "UI/VersionHelper.h"

#include <sstream>

namespace VersionHelper
{
void parse(int* numbers, const std::string& text)
{
    numbers[0] = numbers[1] = numbers[2] = 0;
    std::istringstream in(text);
    for (int i = 0; i < 3; ++i)
    {
        if (i > 0)
            in.ignore(1);
        int value = 0;
        // A failed read leaves the stream failed, so every later number stays 0 as well.
        if (!(in >> value))
            return;
        numbers[i] = value;
    }
}

bool lessThanVersion(const std::string& a, const std::string& b)
{
    int first[3];
    int second[3];
    parse(first, a);
    parse(second, b);
    for (int i = 0; i < 3; ++i)
        if (first[i] != second[i])
            return first[i] < second[i];
    return false;
}
} // namespace VersionHelper
