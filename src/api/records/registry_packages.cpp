/*
 * Renders a LastPusher as one line of debug text and compiles the codecs of the registry package
 * records. fmt_last_pusher_debug calls append_member for each member, and text values go on
 * through append_debug_text, which uses next_code_point to find characters that need escaping.
 */
#include "api/records/registry_packages.h"

#include "json/record_codec.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quarn::api {
namespace {

// Decodes one UTF-8 sequence at `i`; an invalid byte stands for itself.
char32_t next_code_point(const std::string& s, std::size_t& i) {
  // The lead byte's high bits give the length, and 0 marks a byte that can't start a sequence. For
  // C3 A9 the length is 2, the mask 0x1F leaves 3, and 3 << 6 | 0x29 gives U+00E9.
  auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  // Also catches a sequence cut off by the end of the string. `i` moves on by at least one on
  // either path, so the caller's loop ends.
  if (len == 0 || i + len > s.size()) {
    ++i;
    return b;
  }
  char32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

void append_debug_text(std::string& out, const std::string& s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    char32_t cp = next_code_point(s, i);
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case 0: out += "\\0"; break;
      default:
        // Control characters (C0, DEL, C1) are not printed as themselves.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
        else out.append(s, start, i - start);
    }
  }
  out += '"';
}

void append_member(std::string& out, const char* key, const std::optional<bool>& v) {
  out += key;
  out += ": ";
  out += v ? (*v ? "Some(true)" : "Some(false)") : "None";
}

// An empty string gives Some(""), which stays distinct from None.
void append_member(std::string& out, const char* key, const std::optional<std::string>& v) {
  out += key;
  out += ": ";
  if (!v) {
    out += "None";
    return;
  }
  out += "Some(";
  append_debug_text(out, *v);
  out += ')';
}

}  // namespace

// Members are listed by hand, so one added to LastPusher has to be added here too.
std::string fmt_last_pusher_debug(const LastPusher& p) {
  std::string out = "LastPusher { ";
  append_member(out, "is_frozen", p.is_frozen);
  out += ", ";
  append_member(out, "is_lock", p.is_lock);
  out += ", ";
  append_member(out, "name", p.name);
  out += ", ";
  append_member(out, "nickname", p.nickname);
  out += ", ";
  append_member(out, "push_at", p.push_at);
  out += " }";
  return out;
}

}  // namespace quarn::api

namespace quarn::api {

QUARN_RECORD_CODEC(LastPusher, Package, ContainerImageLayer, ContainerImage, ContainerAnnotation, DockerModelConfig,
                   DockerModelDescriptor, ContainerTag, DockerModelTag, Maintainer, ChartDependency, Metadata, ChartTag,
                   CommonRegistryTag, ArtifactoryDtoTag, ContainerPackageDetail, DockerModelPackageDetail,
                   ChartPackageDetail, CommonRegistryPackageDetail, PackageDetail, ContainerTagDetail,
                   DockerModelTagDetail, ChartTagDetail, DtoDependency, File, ConanPackage, MetaData, PyPIMetaData,
                   ConanMetaData, ConanRegistryTagDetail, PyPIRegistryTagDetail, CommonRegistryTagDetail, TagDetail,
                   HelmProvenance, DockerModelProvenance, CommonRegistryProvenance, ContainerProvenance,
                   ConanProvenanceSource, PypiProvenanceSource, ConanProvenance, PypiProvenance, Provenance)

}  // namespace quarn::api
