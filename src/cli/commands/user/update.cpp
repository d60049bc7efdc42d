// quarnctl user update
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"

namespace quarn::cli::user {
namespace {

using namespace defs;

struct UpdateArgs {
  std::optional<std::string> nickname;
  std::optional<std::string> bio;
  std::optional<std::string> company;
  std::optional<std::string> location;
  std::optional<std::string> address;
  std::optional<std::string> site;
  std::optional<std::string> name;
  std::optional<std::string> social_mp;
  std::optional<std::string> social_mp_qrcode;
  std::optional<std::string> readme_repo_path;
};

}  // namespace

Command update_command() {
  return Cmd<UpdateArgs>("update")
      .about_("更新自己的档案（仅提供的字段会被更新）")
      .arg(&UpdateArgs::nickname, opt("nickname", "nickname", "NAME", "昵称"))
      .arg(&UpdateArgs::bio, opt("bio", "bio", "TEXT", "个人简介"))
      .arg(&UpdateArgs::company, opt("company", "company", "COMPANY", "公司"))
      .arg(&UpdateArgs::location, opt("location", "location", "LOCATION", "所在地（城市）"))
      .arg(&UpdateArgs::address, opt("address", "address", "ADDRESS", "详细地址"))
      .arg(&UpdateArgs::site, opt("site", "site", "URL", "个人网站"))
      .arg(&UpdateArgs::name, opt("name", "name", "NAME", "真实姓名"))
      .arg(&UpdateArgs::social_mp, opt("social_mp", "social-mp", "SOCIAL_MP", "社交媒体公众号"))
      .arg(&UpdateArgs::social_mp_qrcode,
           opt("social_mp_qrcode", "social-mp-qrcode", "URL", "社交媒体公众号二维码（URL）"))
      .arg(&UpdateArgs::readme_repo_path,
           opt("readme_repo_path", "readme-repo", "PATH", "README 仓库路径（格式：`user/repo`）"));
}

}  // namespace quarn::cli::user
