// The six files of a new extension project, built into the program.
#pragma once
#include <string_view>

namespace quarn::cli::extension::templates {

// "@HOST@" stands for the platform's public host, "{{NAME}}" for the
// extension's name without "quarn-".
constexpr std::string_view kCargoToml = R"TPL([package]
name = "quarn-{{NAME}}"
version = "0.1.0"
edition = "2024"
rust-version = "1.86"
description = "TODO: quarn-{{NAME}} extension 一句话描述"
license = "Apache-2.0"
repository = "TODO: 填写仓库地址，如 https://@HOST@/<user>/quarn-{{NAME}}"
readme = "README.md"

# quarnctl extension 设计约定：
# - 不依赖 quarnctl 自身的库（extension 是独立 binary）
# - 调用平台 API 只通过 `$QUARN_BIN api ...`，由 quarnctl 负责认证与 token 注入
# - 依赖保持最小：HTTP client / async runtime 仅在确实需要时再加

[dependencies]
anyhow = "1"
clap = { version = "4", features = ["derive"] }

# release binary 约 1-2 MB
[profile.release]
strip = true
opt-level = 3
lto = "thin"
codegen-units = 1
)TPL";
// The pipeline file, with two triggers that share the mirror setup through a YAML anchor: a push
// runs the checks, and a tag matching v* builds and uploads. For the name stats, the tag job
// copies target/release/quarn-stats to quarn-stats-linux-amd64, and the last stage uploads that
// same file, so both names must change together. The release must exist before the upload, hence
// the stage order. The TPL delimiter is needed because one echo line contains a parenthesis
// followed by a quote, which would end a plain raw string. Indentation counts too: YAML strips the
// common indent, which puts the closing CARGO at column 0.
constexpr std::string_view kQuarnYml = R"TPL(# 由 `quarnctl ext create` 生成。
# - push 到任意分支：跑 CI（fmt 检查 / clippy / test / release build）
# - push 匹配 `v*` 的 tag：构建 linux-amd64 binary 并上传到同名 release
#   （Windows binary 由维护者手工构建上传）
# - 所有 stage 使用镜像 rust:latest；用 crates.io 镜像加速依赖下载
# - 用到流水线内置变量 ${QUARN_BRANCH}（tag push 时为 tag 名）和
#   ${QUARN_TOKEN}（流水线注入，quarnctl 自动读取）

x-setup-tuna-mirror: &setup-tuna-mirror
  name: 配 tuna mirror 加速 crates.io（sparse 协议）
  script: |
    mkdir -p ${CARGO_HOME:-$HOME/.cargo}
    cat > ${CARGO_HOME:-$HOME/.cargo}/config.toml <<'CARGO'
    [source.crates-io]
    replace-with = "mirror"

    [source.mirror]
    registry = "sparse+https://mirrors.tuna.tsinghua.edu.cn/crates.io-index/"

    [registries.mirror]
    index = "sparse+https://mirrors.tuna.tsinghua.edu.cn/crates.io-index/"
    CARGO

$:
  push:
    - docker:
        image: rust:latest
      stages:
        - *setup-tuna-mirror
        - name: fmt
          script:
            - rustup component add rustfmt
            - cargo fmt --all --check
        - name: clippy
          script:
            - rustup component add clippy
            - cargo clippy --all-targets -- -D warnings
        - name: test
          script: cargo test --all-targets
        - name: build-verify
          script: cargo build --release

'v*':
  tag_push:
    - name: ship-linux-amd64
      docker:
        image: rust:latest
      stages:
        - *setup-tuna-mirror
        - name: build linux-amd64 release binary
          script: |
            set -eu
            cargo build --release
            cp target/release/quarn-{{NAME}} quarn-{{NAME}}-linux-amd64
            ls -la quarn-{{NAME}}-linux-amd64
            file quarn-{{NAME}}-linux-amd64
        - name: download quarnctl binary（用于 release asset-upload）
          script: |
            # 稳定版 release 命令兼容前先用 nightly 构建
            QUARNCTL_VERSION="nightly-20260519-aa5d4b1"
            QUARNCTL_URL="https://@HOST@/halm/quarnctl/quarnctl/-/releases/download/${QUARNCTL_VERSION}/quarnctl-${QUARNCTL_VERSION}-x86_64-unknown-linux-musl.tar.gz"
            curl -fL -o /tmp/quarnctl.tar.gz "${QUARNCTL_URL}"
            tar -xzf /tmp/quarnctl.tar.gz -C /tmp
            install /tmp/quarnctl-${QUARNCTL_VERSION}-x86_64-unknown-linux-musl/quarnctl /usr/local/bin/quarnctl
            quarnctl --version
        - name: ensure release exists（幂等：不存在则创建）
          script: |
            # 旧版 quarnctl 可能在 release 已创建时仍报解码错误，所以 create 后再 view 一次确认
            if quarnctl release view "${QUARN_BRANCH}" > /dev/null 2>&1; then
              echo "release ${QUARN_BRANCH} 已存在，跳过 create"
            else
              echo "release ${QUARN_BRANCH} 不存在，尝试自动创建"
              quarnctl release create -t "${QUARN_BRANCH}" -n "${QUARN_BRANCH}" -b "Auto-created by pipeline. Maintainer 可用 'quarnctl release edit' 完善描述。" || echo "(create exit 1，二次 view 验证)"
              if quarnctl release view "${QUARN_BRANCH}" > /dev/null 2>&1; then
                echo "二次验证：release ${QUARN_BRANCH} 已成功创建"
              else
                echo "ERROR: release ${QUARN_BRANCH} 仍不存在" >&2
                exit 1
              fi
            fi
        - name: asset-upload linux-amd64 binary
          script: |
            set -eu
            quarnctl release asset-upload -t "${QUARN_BRANCH}" -f quarn-{{NAME}}-linux-amd64
)TPL";
// The ignore rules for the generated project. The leading slash ties target to the project root,
// while the patterns without one match at any depth. The three release patterns follow the naming
// used by the pipeline and the README: for stats, both quarn-stats-linux-amd64 and
// quarn-stats-windows-amd64.exe are ignored, so a binary copied to the project root for upload
// stays out of commits. A change to those file names has to be repeated here. Cargo.lock is not
// listed, so Git still offers it for commit.
constexpr std::string_view kGitignore = R"TPL(# build artifacts
/target/
*.swp
*.tmp

# OS files
.DS_Store
Thumbs.db

# release binaries built locally
quarn-{{NAME}}-linux-*
quarn-{{NAME}}-darwin-*
quarn-{{NAME}}-windows-*

# editors
.idea/
.vscode/
)TPL";
// The README repeats facts held in the sibling templates, so edits there usually need one here:
// the environment variables listed in kMainRs, the binary names and v* trigger of kQuarnYml, and
// the license. Its release example starts from the 0.1.0 in kCargoToml, moves to 0.1.1 and tags
// v0.1.1, which the v* pattern matches. For stats, the title becomes quarn-stats while the usage
// line becomes quarnctl stats, because the token holds the bare name and the prefix is written out
// where it is wanted. The <user> parts are not tokens and remain for the project's author to fill
// in.
constexpr std::string_view kReadme = R"TPL(# quarn-{{NAME}}

> TODO: 一句话描述这个 extension 做什么。

这是一个 `quarnctl` extension，由 [`quarnctl ext create`](https://@HOST@/halm/quarnctl/quarnctl/-/blob/main/docs/commands/ext/create.md) 生成。

## 安装

```sh
# 完整路径（校验 SHA-256）
quarnctl ext install <user>/quarn-{{NAME}}

# registry 短名（维护者把 extension 加入 halm/quarnctl/quarn-extensions 之后）
quarnctl ext install quarn-{{NAME}}

# Local kind（本地开发）
cd quarn-{{NAME}} && cargo build --release && quarnctl ext install .
```

## 使用

```sh
quarnctl {{NAME}}
quarnctl {{NAME}} --example foo
```

通过 `quarnctl` 调用时，它会注入下面的环境变量。

## 环境变量

| 变量 | 含义 |
|---|---|
| `QUARN_BIN` | 当前 `quarnctl` 的绝对路径，用于调用 `quarnctl api` |
| `QUARN_EXTENSION_NAME` | `{{NAME}}` |
| `QUARN_DOMAIN` | 目标域名（默认 @HOST@） |
| `QUARN_REPO` | 当前仓库路径（在 Git 仓库内时） |

注意：`QUARN_TOKEN` 不会注入；extension 里的 `$QUARN_BIN api ...` 调用自动继承认证。

## Build

```sh
cargo build
cargo build --release   # 1-2 MB 的可执行文件
```

## CI / Release

`.quarn.yml` 在每次 push 时跑 fmt / clippy / test / release build；push `v*` tag 时构建 linux-amd64 binary 并上传到 release。

发版步骤：

1. 在 `Cargo.toml` 设 `version = "0.1.1"`
2. commit，打 tag `v0.1.1`，push `main` 和 tag
3. 流水线构建并上传 linux-amd64
4. Windows：本地构建，把 `target/release/quarn-{{NAME}}.exe` 复制为 `quarn-{{NAME}}-windows-amd64.exe`，然后运行
   `quarnctl release asset-upload -t v0.1.1 -f quarn-{{NAME}}-windows-amd64.exe`

## 参见

- [docs/guide/extensions.md](https://@HOST@/halm/quarnctl/quarnctl/-/blob/main/docs/guide/extensions.md)
- [docs/commands/ext/install.md](https://@HOST@/halm/quarnctl/quarnctl/-/blob/main/docs/commands/ext/install.md)
- [docs/commands/api.md](https://@HOST@/halm/quarnctl/quarnctl/-/blob/main/docs/commands/api.md)

## License

Apache-2.0
)TPL";
// The starter program shows the calling convention: read QUARN_BIN, run it with "api" and
// "/v2/user", and print what it returns. A missing variable, a failed launch or a non-zero exit
// becomes an error returned from main, the last one with the captured stderr. The text must begin
// with the //! lines, since Rust accepts inner doc comments only ahead of the items. Being a raw
// string, it passes \n through as two characters for Rust to interpret. Single braces such as
// {quarn_bin} belong to Rust's formatting; the doubled {{NAME}} is the token. The imports rely on
// anyhow and clap with derive from kCargoToml.
constexpr std::string_view kMainRs = R"TPL(//! quarn-{{NAME}}：quarnctl extension。
//!
//! 通过 `quarnctl {{NAME}}` 调用时，quarnctl 注入这些环境变量：
//!
//! | 变量 | 含义 |
//! |---|---|
//! | `QUARN_BIN` | 当前 quarnctl 的绝对路径 |
//! | `QUARN_EXTENSION_NAME` | extension 名（不含 `quarn-` 前缀） |
//! | `QUARN_DOMAIN` | 目标域名 |
//! | `QUARN_REPO` | 当前仓库路径（在 Git 仓库内时） |
//!
//! 构建：`cargo build --release`；安装：`quarnctl ext install .`

use std::process::Command;

use anyhow::{Context, Result, bail};
use clap::Parser;

#[derive(Parser)]
#[command(name = "quarn-{{NAME}}", version)]
struct Cli {
    /// 示例参数
    #[arg(long)]
    example: Option<String>,
}

fn main() -> Result<()> {
    let cli = Cli::parse();
    let quarn_bin = std::env::var("QUARN_BIN").context(
        "QUARN_BIN 环境变量未设置 — 请通过 'quarnctl {{NAME}}' 调用本 extension（直接运行 binary 无法注入 token）",
    )?;
    let output = Command::new(&quarn_bin)
        .args(["api", "/v2/user"])
        .output()
        .with_context(|| format!("调 {quarn_bin} api /v2/user 失败"))?;
    if !output.status.success() {
        bail!(
            "quarnctl api 返回非 0 exit: {}\n{}",
            output.status,
            String::from_utf8_lossy(&output.stderr)
        );
    }
    println!("当前用户:");
    print!("{}", String::from_utf8_lossy(&output.stdout));
    if let Some(v) = cli.example {
        println!();
        println!("--example 参数值: {v}");
    }
    Ok(())
}
)TPL";
constexpr std::string_view kLicense = R"TPL(
                                 Apache License
                           Version 2.0, January 2004
                        http://www.apache.org/licenses/

   TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION

   1. Definitions.

      "License" shall mean the terms and conditions for use, reproduction,
      and distribution as defined by Sections 1 through 9 of this document.

      "Licensor" shall mean the copyright owner or entity authorized by
      the copyright owner that is granting the License.

      "Legal Entity" shall mean the union of the acting entity and all
      other entities that control, are controlled by, or are under common
      control with that entity. For the purposes of this definition,
      "control" means (i) the power, direct or indirect, to cause the
      direction or management of such entity, whether by contract or
      otherwise, or (ii) ownership of fifty percent (50%) or more of the
      outstanding shares, or (iii) beneficial ownership of such entity.

      "You" (or "Your") shall mean an individual or Legal Entity
      exercising permissions granted by this License.

      "Source" form shall mean the preferred form for making modifications,
      including but not limited to software source code, documentation
      source, and configuration files.

      "Object" form shall mean any form resulting from mechanical
      transformation or translation of a Source form, including but
      not limited to compiled object code, generated documentation,
      and conversions to other media types.

      "Work" shall mean the work of authorship, whether in Source or
      Object form, made available under the License, as indicated by a
      copyright notice that is included in or attached to the work
      (an example is provided in the Appendix below).

      "Derivative Works" shall mean any work, whether in Source or Object
      form, that is based on (or derived from) the Work and for which the
      editorial revisions, annotations, elaborations, or other modifications
      represent, as a whole, an original work of authorship. For the purposes
      of this License, Derivative Works shall not include works that remain
      separable from, or merely link (or bind by name) to the interfaces of,
      the Work and Derivative Works thereof.

      "Contribution" shall mean any work of authorship, including
      the original version of the Work and any modifications or additions
      to that Work or Derivative Works thereof, that is intentionally
      submitted to Licensor for inclusion in the Work by the copyright owner
      or by an individual or Legal Entity authorized to submit on behalf of
      the copyright owner. For the purposes of this definition, "submitted"
      means any form of electronic, verbal, or written communication sent
      to the Licensor or its representatives, including but not limited to
      communication on electronic mailing lists, source code control systems,
      and issue tracking systems that are managed by, or on behalf of, the
      Licensor for the purpose of discussing and improving the Work, but
      excluding communication that is conspicuously marked or otherwise
      designated in writing by the copyright owner as "Not a Contribution."

      "Contributor" shall mean Licensor and any individual or Legal Entity
      on behalf of whom a Contribution has been received by Licensor and
      subsequently incorporated within the Work.

   2. Grant of Copyright License. Subject to the terms and conditions of
      this License, each Contributor hereby grants to You a perpetual,
      worldwide, non-exclusive, no-charge, royalty-free, irrevocable
      copyright license to reproduce, prepare Derivative Works of,
      publicly display, publicly perform, sublicense, and distribute the
      Work and such Derivative Works in Source or Object form.

   3. Grant of Patent License. Subject to the terms and conditions of
      this License, each Contributor hereby grants to You a perpetual,
      worldwide, non-exclusive, no-charge, royalty-free, irrevocable
      (except as stated in this section) patent license to make, have made,
      use, offer to sell, sell, import, and otherwise transfer the Work,
      where such license applies only to those patent claims licensable
      by such Contributor that are necessarily infringed by their
      Contribution(s) alone or by combination of their Contribution(s)
      with the Work to which such Contribution(s) was submitted. If You
      institute patent litigation against any entity (including a
      cross-claim or counterclaim in a lawsuit) alleging that the Work
      or a Contribution incorporated within the Work constitutes direct
      or contributory patent infringement, then any patent licenses
      granted to You under this License for that Work shall terminate
      as of the date such litigation is filed.

   4. Redistribution. You may reproduce and distribute copies of the
      Work or Derivative Works thereof in any medium, with or without
      modifications, and in Source or Object form, provided that You
      meet the following conditions:

      (a) You must give any other recipients of the Work or
          Derivative Works a copy of this License; and

      (b) You must cause any modified files to carry prominent notices
          stating that You changed the files; and

      (c) You must retain, in the Source form of any Derivative Works
          that You distribute, all copyright, patent, trademark, and
          attribution notices from the Source form of the Work,
          excluding those notices that do not pertain to any part of
          the Derivative Works; and

      (d) If the Work includes a "NOTICE" text file as part of its
          distribution, then any Derivative Works that You distribute must
          include a readable copy of the attribution notices contained
          within such NOTICE file, excluding those notices that do not
          pertain to any part of the Derivative Works, in at least one
          of the following places: within a NOTICE text file distributed
          as part of the Derivative Works; within the Source form or
          documentation, if provided along with the Derivative Works; or,
          within a display generated by the Derivative Works, if and
          wherever such third-party notices normally appear. The contents
          of the NOTICE file are for informational purposes only and
          do not modify the License. You may add Your own attribution
          notices within Derivative Works that You distribute, alongside
          or as an addendum to the NOTICE text from the Work, provided
          that such additional attribution notices cannot be construed
          as modifying the License.

      You may add Your own copyright statement to Your modifications and
      may provide additional or different license terms and conditions
      for use, reproduction, or distribution of Your modifications, or
      for any such Derivative Works as a whole, provided Your use,
      reproduction, and distribution of the Work otherwise complies with
      the conditions stated in this License.

   5. Submission of Contributions. Unless You explicitly state otherwise,
      any Contribution intentionally submitted for inclusion in the Work
      by You to the Licensor shall be under the terms and conditions of
      this License, without any additional terms or conditions.
      Notwithstanding the above, nothing herein shall supersede or modify
      the terms of any separate license agreement you may have executed
      with Licensor regarding such Contributions.

   6. Trademarks. This License does not grant permission to use the trade
      names, trademarks, service marks, or product names of the Licensor,
      except as required for reasonable and customary use in describing the
      origin of the Work and reproducing the content of the NOTICE file.

   7. Disclaimer of Warranty. Unless required by applicable law or
      agreed to in writing, Licensor provides the Work (and each
      Contributor provides its Contributions) on an "AS IS" BASIS,
      WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either express or
      implied, including, without limitation, any warranties or conditions
      of TITLE, NON-INFRINGEMENT, MERCHANTABILITY, or FITNESS FOR A
      PARTICULAR PURPOSE. You are solely responsible for determining the
      appropriateness of using or redistributing the Work and assume any
      risks associated with Your exercise of permissions under this License.

   8. Limitation of Liability. In no event and under no legal theory,
      whether in tort (including negligence), contract, or otherwise,
      unless required by applicable law (such as deliberate and grossly
      negligent acts) or agreed to in writing, shall any Contributor be
      liable to You for damages, including any direct, indirect, special,
      incidental, or consequential damages of any character arising as a
      result of this License or out of the use or inability to use the
      Work (including but not limited to damages for loss of goodwill,
      work stoppage, computer failure or malfunction, or any and all
      other commercial damages or losses), even if such Contributor
      has been advised of the possibility of such damages.

   9. Accepting Warranty or Additional Liability. While redistributing
      the Work or Derivative Works thereof, You may choose to offer,
      and charge a fee for, acceptance of support, warranty, indemnity,
      or other liability obligations and/or rights consistent with this
      License. However, in accepting such obligations, You may act only
      on Your own behalf and on Your sole responsibility, not on behalf
      of any other Contributor, and only if You agree to indemnify,
      defend, and hold each Contributor harmless for any liability
      incurred by, or claims asserted against, such Contributor by reason
      of your accepting any such warranty or additional liability.

   END OF TERMS AND CONDITIONS

   APPENDIX: How to apply the Apache License to your work.

      To apply the Apache License to your work, attach the following
      boilerplate notice, with the fields enclosed by brackets "[]"
      replaced with your own identifying information. (Don't include
      the brackets!)  The text should be enclosed in the appropriate
      comment syntax for the file format. We also recommend that a
      file or class name and description of purpose be included on the
      same "printed page" as the copyright notice for easier
      identification within third-party archives.

   Copyright 2026 quarnctl extension authors

   Licensed under the Apache License, Version 2.0 (the "License");
   you may not use this file except in compliance with the License.
   You may obtain a copy of the License at

       http://www.apache.org/licenses/LICENSE-2.0

   Unless required by applicable law or agreed to in writing, software
   distributed under the License is distributed on an "AS IS" BASIS,
   WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either express or implied.
   See the License for the specific language governing permissions and
   limitations under the License.
)TPL";

}  // namespace quarn::cli::extension::templates
