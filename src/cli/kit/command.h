#pragma once
// One command, declared once: its words and help, each argument bound to the
// member of the argument record that receives it, and its run function.
//
//   struct DeleteArgs {
//     std::string key_id;
//     bool yes = false;
//   };
//   void run_delete(Context& ctx, const DeleteArgs& a);
//
//   Command delete_command() {
//     return Cmd<DeleteArgs>("delete", run_delete)
//         .about_("删除指定 GPG 密钥")
//         .arg(&DeleteArgs::key_id, pos("key_id", "KEY_ID", "…").required_())
//         .arg(&DeleteArgs::yes, yes_flag());
//   }
//
// The member pointer ties the argument to its member, so a renamed member
// does not compile and an id cannot drift from its member. A command declared
// without a run function ends with "该命令尚未实现". The shell's dispatch() finds the
// chosen command's action through the tree, at any depth.
#include <concepts>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cli/tree/extract.h"
#include "cli/tree/model.h"

namespace quarn::core {
class Context;
}

namespace quarn::cli {

using core::Context;

// How a record member receives its argument's values; the tree check
// (tests) compares it with what the argument can deliver.
struct MemberShape {
  enum class Holder { Value, Optional, List, OptionalList } holder = Holder::Value;
  enum class Kind { Text, Path, Bool, Integer, Enum } kind = Kind::Text;
  std::int64_t min = 0;  // integer members: the type's range
  std::uint64_t max = 0;
  bool (*accepts)(const std::string&) = nullptr;  // enum members: converts a word
  const char* type_name = "";                     // for messages
};

struct ArgBinding {
  std::string id;
  MemberShape shape;
  // The member's value in a default-constructed record as text (a list's
  // items joined with ","), none while it is empty; made only when asked,
  // from the member pointer kept as bytes.
  std::optional<std::string> (*initial_text)(const unsigned char* member) = nullptr;
  unsigned char member[2 * sizeof(void*)] = {};
  std::optional<std::string> initial() const { return initial_text ? initial_text(member) : std::nullopt; }
};

// A command's action as dispatch sees it.
class RunnableAction : public CommandAction {
 public:
  // Extracts the record and runs the command (or ends with "not yet").
  virtual void run(Context& ctx, Matches& m, const std::vector<std::string>& path) const = 0;
  virtual bool has_handler() const = 0;
  virtual const std::vector<ArgBinding>& bindings() const = 0;
};

// "该命令尚未实现：quarnctl repo branch create".
[[noreturn]] void throw_not_built(const std::vector<std::string>& path);

namespace detail {

template <class E>
bool enum_accepts(const std::string& w) {
  return value_enum_from_word(w, static_cast<E*>(nullptr)).has_value();
}

template <class E>
constexpr const char* integer_name() {
  constexpr bool s = std::is_signed_v<E>;
  switch (sizeof(E)) {
    case 1: return s ? "i8" : "u8";
    case 2: return s ? "i16" : "u16";
    case 4: return s ? "i32" : "u32";
    default: return s ? "i64" : "u64";
  }
}

template <class E>
MemberShape element_shape() {
  MemberShape s;
  if constexpr (std::is_same_v<E, std::string>) {
    s.kind = MemberShape::Kind::Text;
    s.type_name = "text";
  } else if constexpr (std::is_same_v<E, std::filesystem::path>) {
    s.kind = MemberShape::Kind::Path;
    s.type_name = "path";
  } else if constexpr (std::is_same_v<E, bool>) {
    s.kind = MemberShape::Kind::Bool;
    s.type_name = "bool";
  } else if constexpr (std::is_integral_v<E>) {
    s.kind = MemberShape::Kind::Integer;
    s.min = static_cast<std::int64_t>(std::numeric_limits<E>::min());
    s.max = static_cast<std::uint64_t>(std::numeric_limits<E>::max());
    s.type_name = integer_name<E>();
  } else {
    static_assert(ValueEnum<E>, "a member type the arguments cannot fill");
    s.kind = MemberShape::Kind::Enum;
    s.accepts = &enum_accepts<E>;
    s.type_name = "enum";
  }
  return s;
}

template <class M>
MemberShape member_shape() {
  if constexpr (is_vector<M>::value) {
    auto s = element_shape<typename is_vector<M>::type>();
    s.holder = MemberShape::Holder::List;
    return s;
  } else if constexpr (is_optional<M>::value) {
    using V = typename is_optional<M>::type;
    if constexpr (is_vector<V>::value) {
      auto s = element_shape<typename is_vector<V>::type>();
      s.holder = MemberShape::Holder::OptionalList;
      return s;
    } else {
      auto s = element_shape<V>();
      s.holder = MemberShape::Holder::Optional;
      return s;
    }
  } else {
    return element_shape<M>();
  }
}

template <class E>
std::string element_text(const E& v) {
  if constexpr (std::is_same_v<E, std::string>) {
    return v;
  } else if constexpr (std::is_same_v<E, std::filesystem::path>) {
    return v.string();
  } else if constexpr (std::is_same_v<E, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_integral_v<E>) {
    return std::to_string(v);
  } else {
    return std::string(value_enum_word(v));
  }
}

template <class M>
std::optional<std::string> value_text(const M& v) {
  if constexpr (is_vector<M>::value) {
    if (v.empty()) return std::nullopt;
    std::string out;
    for (const auto& e : v) out += (out.empty() ? "" : ",") + element_text(e);
    return out;
  } else if constexpr (is_optional<M>::value) {
    if (!v) return std::nullopt;
    return value_text(*v);
  } else {
    return element_text(v);
  }
}

template <class T>
class TypedAction final : public RunnableAction {
 public:
  using Handler = void (*)(Context&, const T&);

  explicit TypedAction(Handler h) : handler_(h) {}

  template <class M>
  void bind(M T::*member, std::string id) {
    // The member pointer is kept as bytes and read back by the setter made
    // for its type, so one vector holds members of every type without a
    // heap object per member.
    static_assert(sizeof(member) <= sizeof(Entry::member) && std::is_trivially_copyable_v<M T::*>);
    Entry e;
    e.id = std::move(id);
    std::memcpy(e.member, &member, sizeof member);
    e.set = [](Matches& m, std::string_view id, T& out, const unsigned char* bytes) {
      M T::*p;
      std::memcpy(&p, bytes, sizeof p);
      take(m, id, out.*p);
    };
    ArgBinding b{e.id, member_shape<M>()};
    std::memcpy(b.member, &member, sizeof member);
    b.initial_text = [](const unsigned char* bytes) {
      M T::*p;
      std::memcpy(&p, bytes, sizeof p);
      return value_text(T{}.*p);
    };
    bindings_.push_back(std::move(b));
    entries_.push_back(std::move(e));
  }

  void run(Context& ctx, Matches& m, const std::vector<std::string>& path) const override {
    T args{};
    for (const auto& e : entries_) e.set(m, e.id, args, e.member);
    if (!handler_) throw_not_built(path);
    handler_(ctx, args);
  }
  bool has_handler() const override { return handler_ != nullptr; }
  const std::vector<ArgBinding>& bindings() const override { return bindings_; }

 private:
  struct Entry {
    std::string id;
    unsigned char member[2 * sizeof(void*)] = {};
    void (*set)(Matches&, std::string_view, T&, const unsigned char*) = nullptr;
  };
  Handler handler_;
  std::vector<Entry> entries_;
  std::vector<ArgBinding> bindings_;
};

}  // namespace detail

// A record for commands that take no arguments of their own.
struct NoArgs {};

// The builder of one command with argument record T. Its chain mirrors
// Command's; it converts to the finished Command.
template <class T>
class Cmd {
 public:
  using Handler = void (*)(Context&, const T&);

  explicit Cmd(std::string name, Handler run = nullptr) : Cmd(Command(std::move(name)), run) {}
  // From a prepared head (a top-level entry's word, about text and aliases).
  Cmd(Command head, Handler run) : cmd_(std::move(head)), action_(std::make_shared<detail::TypedAction<T>>(run)) {}

  // An argument whose values go to `member`.
  template <class M>
  Cmd&& arg(M T::*member, Arg a) && {
    action_->bind(member, a.id);
    cmd_.push_arg(std::move(a));
    return std::move(*this);
  }

  // One line per builder reads as a table.
  // clang-format off
  Cmd&& about_(std::string a) && { cmd_.about = std::move(a); return std::move(*this); }
  Cmd&& long_about_(std::string a) && { cmd_.long_about = std::move(a); return std::move(*this); }
  Cmd&& before_help_(std::string a) && { cmd_.before_help = std::move(a); return std::move(*this); }
  Cmd&& after_help_(std::string a) && { cmd_.after_help = std::move(a); return std::move(*this); }
  Cmd&& usage_(std::string u) && { cmd_.override_usage = std::move(u); return std::move(*this); }
  Cmd&& template_(std::string t) && { cmd_.help_template = std::move(t); return std::move(*this); }
  Cmd&& alias(std::string a) && { cmd_.visible_aliases.push_back(std::move(a)); return std::move(*this); }
  Cmd&& hidden_alias(std::string a) && { cmd_.hidden_aliases.push_back(std::move(a)); return std::move(*this); }
  Cmd&& hidden_(bool h = true) && { cmd_.hidden = h; return std::move(*this); }
  Cmd&& section_(std::string key, int rank) && { cmd_.section = std::move(key); cmd_.section_rank = rank; return std::move(*this); }
  Cmd&& group(ArgGroup g) && { cmd_.groups.push_back(std::move(g)); return std::move(*this); }
  Cmd&& sub(Command c) && { cmd_.push_sub(std::move(c)); return std::move(*this); }
  Cmd&& subcommand_required_(bool r = true) && { cmd_.subcommand_required = r; return std::move(*this); }
  Cmd&& arg_required_else_help_(bool r = true) && { cmd_.arg_required_else_help = r; return std::move(*this); }
  Cmd&& subcommand_negates_reqs_(bool a = true) && { cmd_.subcommand_negates_reqs = a; return std::move(*this); }
  Cmd&& args_conflict_with_subcommands_(bool a = true) && {
    cmd_.args_conflict_with_subcommands = a;
    return std::move(*this);
  }
  Cmd&& disable_help_subcommand_(bool d = true) && { cmd_.disable_help_subcommand = d; return std::move(*this); }

  // clang-format on
  operator Command() && {
    cmd_.action = std::move(action_);
    return std::move(cmd_);
  }

 private:
  Command cmd_;
  std::shared_ptr<detail::TypedAction<T>> action_;
};

// A group: a command that only holds sub-commands.
inline Command group_command(std::string name, std::string about) {
  return Command(std::move(name)).about_(std::move(about)).as_group();
}

}  // namespace quarn::cli
