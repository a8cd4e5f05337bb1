#ifndef PLATFORM_URL_GURL_H_
#define PLATFORM_URL_GURL_H_

#include <string>
#include <utility>

// A URL as the GPU service names the page or component a context works for; kept as its text.
class GURL {
 public:
  GURL() = default;
  explicit GURL(std::string text) : text_(std::move(text)) {}

  const std::string& text() const { return text_; }
  bool is_empty() const { return text_.empty(); }

  friend bool operator==(const GURL&, const GURL&) = default;

 private:
  std::string text_;
};

#endif  // PLATFORM_URL_GURL_H_
