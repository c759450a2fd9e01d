#pragma once
// Builds generated source text line by line; the writer owns indentation,
// so emitting code never glues indent strings onto literals (Python makes
// indentation syntax).
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace quillmere {

class LineWriter {
 public:
  // `unit` is one level of indentation ("    " for Python, "  " for
  // TypeScript).
  explicit LineWriter(std::string unit) : unit_(std::move(unit)) {}

  // Restores the previous level when it goes out of scope.
  class [[nodiscard]] Indent {
   public:
    explicit Indent(LineWriter& w) : w_(&w) { ++w_->depth_; }
    Indent(const Indent&) = delete;
    Indent& operator=(const Indent&) = delete;
    ~Indent() { --w_->depth_; }

   private:
    LineWriter* w_;
  };

  // One level deeper until the returned guard is destroyed:
  //   auto body = w.indent();
  Indent indent() { return Indent(*this); }

  // The current indentation, `text` and a line feed; an empty text gives an
  // empty line without trailing blanks.
  void line(std::string_view text) {
    if (!text.empty()) {
      for (std::size_t i = 0; i < depth_; ++i) out_ += unit_;
      out_ += text;
    }
    out_ += '\n';
  }
  void blank() { out_ += '\n'; }
  // Each line of a multi-line block through line(); a final line feed in
  // `block` does not add an empty line.
  void lines(std::string_view block) {
    while (!block.empty()) {
      const std::size_t end = block.find('\n');
      line(block.substr(0, end));
      if (end == std::string_view::npos) break;
      block.remove_prefix(end + 1);
    }
  }
  // Text appended as it is, for pieces that carry their own layout.
  void raw(std::string_view text) { out_ += text; }

  std::size_t depth() const { return depth_; }
  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  std::string unit_;
  std::size_t depth_ = 0;
  std::string out_;
};

}  // namespace quillmere
