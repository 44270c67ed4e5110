// What a step that can fail yields: that it went, or what failed and why.
#ifndef TAVRIK_RESULT_H
#define TAVRIK_RESULT_H

#include <string>
#include <utility>

// A failure is told as the commands tell it, "what: why": what is the file
// or option that failed, where the step knows it (else empty, for its
// caller to name), and why is the reason as the message says it. A step
// that yields a value as well puts it through an out-parameter; one that
// went with a warning beside it says so through another, for a warning is
// no failure.
class [[nodiscard]] result {
  public:
    result() = default; // it went

    static result failed(std::string why, std::string what = "")
    {
        result r;
        r.bad = true;
        r.reason = std::move(why);
        r.subject = std::move(what);
        return r;
    }

    // Whether it went.
    explicit operator bool() const
    {
        return !bad;
    }

    const std::string &why() const
    {
        return reason;
    }

    const std::string &what() const
    {
        return subject;
    }

    // "what: why", or why alone where what is empty: the failure as a part
    // of another's reason.
    std::string message() const
    {
        return subject.empty() ? reason : subject + ": " + reason;
    }

  private:
    bool bad = false;
    std::string reason, subject;
};

#endif
