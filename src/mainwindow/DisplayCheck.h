#pragma once

namespace vorlix {

// Watches the making of the application object: when no graphical session can be
// reached, Qt would end the program with its own English advice to reinstall;
// instead the user reads in German what is missing, and the program ends with 2.
// Messages Qt writes meanwhile are held back and passed on only when it succeeds.
class DisplayCheck {
public:
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // The application object is made: from here on Qt's messages go their usual way.
    void Passed();

private:
    bool active_ = true;
};

// What vorlix says on standard error when no graphical session was found.
extern const char* const kNoDisplayMessage;

} // namespace vorlix
