#include "EnvVar.h"

#include <cstdlib>
#include <ctime>

namespace vorlix::test {

EnvVar::EnvVar(const char* name, const char* value)
    : name_(name)
{
    if (const char* old = std::getenv(name)) {
        old_ = old;
        hadOld_ = true;
    }
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

EnvVar::~EnvVar()
{
    if (hadOld_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

TimeZone::TimeZone(const char* tz)
{
    tz_.emplace("TZ", tz);
    ::tzset();
}

TimeZone::~TimeZone()
{
    tz_.reset();
    ::tzset();
}

} // namespace vorlix::test
