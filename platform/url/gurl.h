#ifndef PLATFORM_URL_GURL_H_
#define PLATFORM_URL_GURL_H_

#include <string>
#include <utility>

// A URL as the GPU service names the page or component a context works for; kept as its text.
class GURL {
 public:
  GURL() = default;
  explicit GURL(std::string spec) : spec_(std::move(spec)) {}

  const std::string& spec() const { return spec_; }
  bool is_empty() const { return spec_.empty(); }

  friend bool operator==(const GURL&, const GURL&) = default;

 private:
  std::string spec_;
};

#endif  // PLATFORM_URL_GURL_H_
