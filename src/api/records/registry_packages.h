/*
 * Models registry data as nested records, from shared pieces up to wrappers with one member per
 * package type. LastPusher and PackageType come first, then the tag shapes, which the package
 * details collect in `tags`; tag details and provenance follow with shapes of their own.
 * ArtifactoryDtoTag, PackageDetail, TagDetail and Provenance are the wrappers, read through the
 * member that matches the package's type. A nested type must be declared above the record holding
 * it, so the order of declarations matters. Three helper macros produce records that share a shape
 * and are undefined straight after use.
 */
#pragma once
// Packages of a registry: the package list, package and tag details, tag
// lists and provenance, one record shape per package type. Every member is
// declared in the order the platform's array form uses, which is also the byte
// order of the keys, so sorted JSON output keeps declaration order.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "json/value.h"

namespace quarn::api {

// Who pushed a package or tag last.
QUARN_RECORD(LastPusher, "LastPusher", (is_frozen, "is_frozen", bool), (is_lock, "is_lock", bool),
             (name, "name", std::string), (nickname, "nickname", std::string), (push_at, "push_at", std::string));

// "docker-model" and "dockermodel" are two values, each written back as read.
QUARN_TEXT_ENUM(PackageType, (All, "all"), (Docker, "docker"), (Helm, "helm"), (DockerModelHyphen, "docker-model"),
                (DockerModel, "dockermodel"), (Npm, "npm"), (Maven, "maven"), (Ohpm, "ohpm"), (Pypi, "pypi"),
                (Composer, "composer"), (Nuget, "nuget"), (Conan, "conan"), (Cargo, "cargo"), (Generic, "generic"));

// `package_type` is the PackageType enum here, while the metadata records further down keep a
// member of the same name as plain text. Both "docker-model" and "dockermodel" can appear in it,
// but the per-type wrappers have a single `dockermodel` key, so code that goes from this value to
// a wrapper member must send both spellings there.
QUARN_RECORD(Package, "Package", (count, "count", std::int64_t), (description, "description", std::string),
             (guarded, "guarded", bool), (is_dir, "is_dir", bool), (labels, "labels", std::vector<std::string>),
             (last_artifact_name, "last_artifact_name", std::string), (last_pusher, "last_pusher", LastPusher),
             (name, "name", std::string), (package, "package", std::string),
             (package_type, "package_type", PackageType), (pull_count, "pull_count", std::int64_t),
             (recent_pull_count, "recent_pull_count", std::int64_t));

// ---- images and models ----------------------------------------------------

QUARN_RECORD(ContainerImageLayer, "ContainerImageLayer", (instruction, "instruction", std::string),
             (size, "size", std::int64_t));

// One image for one `arch` and `os`. `size` is a member of its own beside the sizes of the layers;
// nothing in the record ties it to their sum.
QUARN_RECORD(ContainerImage, "ContainerImage", (arch, "arch", std::string), (digest, "digest", std::string),
             (layers, "layers", std::vector<ContainerImageLayer>), (os, "os", std::string),
             (size, "size", std::int64_t));

// Used by both ContainerTag and ContainerTagDetail, so a change here affects the tag list and the
// tag detail alike.
QUARN_RECORD(ContainerAnnotation, "ContainerAnnotation", (revision, "revision", std::string), (sn, "sn", std::string),
             (version, "version", std::string));

// `size` is text here, unlike every other size of these records.
QUARN_RECORD(DockerModelConfig, "DockerModelConfig", (architecture, "architecture", std::string),
             (format, "format", std::string), (format_version, "format_version", std::string),
             (gguf, "gguf", std::map<std::string, json::Value>), (parameters, "parameters", std::string),
             (quantization, "quantization", std::string), (size, "size", std::string));

// A record with one member, kept as an object because the JSON nests `created` under `descriptor`;
// moving the member up into the tag would change the key path.
QUARN_RECORD(DockerModelDescriptor, "DockerModelDescriptor", (created, "created", std::string));

// Has neither a digest nor a size of its own: both belong to the entries of `images`, so a tag
// with two architectures has two digests and two sizes.
QUARN_RECORD(ContainerTag, "ContainerTag", (address, "address", std::string),
             (annotations, "annotations", ContainerAnnotation), (git_address, "git_address", std::string),
             (guarded, "guarded", bool), (has_provenance, "has_provenance", bool),
             (images, "images", std::vector<ContainerImage>), (last_pusher, "last_pusher", LastPusher),
             (name, "name", std::string), (pull_count, "pull_count", std::int64_t),
             (recent_pull_count, "recent_pull_count", std::int64_t), (type, "type", std::string));

// Carries two sizes of different types: `size` on the tag is a 64-bit integer, while `config.size`
// is text. Unlike ContainerTag, it has no image list and no annotations.
QUARN_RECORD(DockerModelTag, "DockerModelTag", (address, "address", std::string), (config, "config", DockerModelConfig),
             (descriptor, "descriptor", DockerModelDescriptor), (git_address, "git_address", std::string),
             (guarded, "guarded", bool), (has_provenance, "has_provenance", bool),
             (last_pusher, "last_pusher", LastPusher), (name, "name", std::string),
             (pull_count, "pull_count", std::int64_t), (recent_pull_count, "recent_pull_count", std::int64_t),
             (size, "size", std::int64_t));

// ---- charts and the other package types -----------------------------------

QUARN_RECORD(Maintainer, "Maintainer", (email, "email", std::string), (name, "name", std::string),
             (url, "url", std::string));

// The JSON key "import-values" has a hyphen, which a C++ name can't contain, so the member is
// `import_values` and the key is spelled separately. Its elements are raw json::Value, so an entry
// may be a string or an object and code must check which before using it. `tags` is a list here,
// whereas Metadata has a single string under that name.
QUARN_RECORD(ChartDependency, "ChartDependency", (alias, "alias", std::string), (condition, "condition", std::string),
             (enabled, "enabled", bool), (import_values, "import-values", std::vector<json::Value>),
             (name, "name", std::string), (repository, "repository", std::string),
             (tags, "tags", std::vector<std::string>), (version, "version", std::string));

// A chart's own metadata (camel-case keys as the chart declares them).
QUARN_RECORD(Metadata, "Metadata", (annotations, "annotations", std::map<std::string, std::string>),
             (apiVersion, "apiVersion", std::string), (appVersion, "appVersion", std::string),
             (condition, "condition", std::string), (dependencies, "dependencies", std::vector<ChartDependency>),
             (deprecated, "deprecated", bool), (description, "description", std::string), (home, "home", std::string),
             (icon, "icon", std::string), (keywords, "keywords", std::vector<std::string>),
             (kubeVersion, "kubeVersion", std::string), (maintainers, "maintainers", std::vector<Maintainer>),
             (name, "name", std::string), (sources, "sources", std::vector<std::string>), (tags, "tags", std::string),
             (type, "type", std::string), (version, "version", std::string));

// `name` is the tag's own member and `metadata.name` is the one declared by the chart, so the two
// must not be mixed up. In the same way, `is_deprecated` stands beside `metadata.deprecated` as a
// separate value.
QUARN_RECORD(ChartTag, "ChartTag", (address, "address", std::string), (digest, "digest", std::string),
             (git_address, "git_address", std::string), (guarded, "guarded", bool),
             (has_provenance, "has_provenance", bool), (is_deprecated, "is_deprecated", bool),
             (last_pusher, "last_pusher", LastPusher), (metadata, "metadata", Metadata), (name, "name", std::string),
             (pull_count, "pull_count", std::int64_t), (recent_pull_count, "recent_pull_count", std::int64_t),
             (size, "size", std::int64_t));

// The tag shape of every package type except docker, dockermodel and helm. It has `desc` and
// `status`, which the other three tag shapes lack, but no `address` or `git_address`.
QUARN_RECORD(CommonRegistryTag, "CommonRegistryTag", (desc, "desc", std::string), (digest, "digest", std::string),
             (guarded, "guarded", bool), (has_provenance, "has_provenance", bool),
             (last_pusher, "last_pusher", LastPusher), (name, "name", std::string),
             (pull_count, "pull_count", std::int64_t), (recent_pull_count, "recent_pull_count", std::int64_t),
             (size, "size", std::int64_t), (status, "status", std::string));

// The tag list: the member of the package's own type holds its tags.
QUARN_RECORD(ArtifactoryDtoTag, "ArtifactoryDtoTag", (cargo, "cargo", std::vector<CommonRegistryTag>),
             (composer, "composer", std::vector<CommonRegistryTag>), (conan, "conan", std::vector<CommonRegistryTag>),
             (docker, "docker", std::vector<ContainerTag>), (dockermodel, "dockermodel", std::vector<DockerModelTag>),
             (generic, "generic", std::vector<CommonRegistryTag>), (helm, "helm", std::vector<ChartTag>),
             (maven, "maven", std::vector<CommonRegistryTag>), (npm, "npm", std::vector<CommonRegistryTag>),
             (nuget, "nuget", std::vector<CommonRegistryTag>), (ohpm, "ohpm", std::vector<CommonRegistryTag>),
             (package, "package", std::string), (pypi, "pypi", std::vector<CommonRegistryTag>));

// ---- package details ------------------------------------------------------

#define QUARN_PACKAGE_DETAIL_RECORD(Name, Tag)                                                      \
  QUARN_RECORD(Name, #Name, (address, "address", std::string), (desc, "desc", std::string),         \
               (guarded, "guarded", bool), (last_pusher, "last_pusher", LastPusher),                \
               (package, "package", std::string), (pull_count, "pull_count", std::int64_t),         \
               (recent_pull_count, "recent_pull_count", std::int64_t), (slug, "slug", std::string), \
               (tag_total, "tag_total", std::int64_t), (tags, "tags", std::vector<Tag>))

// The four package details have the same members and differ only in the element type of `tags`.
// `tag_total` is a count of its own, so don't take the length of `tags` for it. A member added to
// the macro appears in all four, and has to go in at its place in key order to keep the sorted
// output in step with the declaration.
QUARN_PACKAGE_DETAIL_RECORD(ContainerPackageDetail, ContainerTag);
QUARN_PACKAGE_DETAIL_RECORD(DockerModelPackageDetail, DockerModelTag);
QUARN_PACKAGE_DETAIL_RECORD(ChartPackageDetail, ChartTag);
// Serves nine of the twelve members of PackageDetail; only docker, dockermodel and helm have a
// detail type of their own.
QUARN_PACKAGE_DETAIL_RECORD(CommonRegistryPackageDetail, CommonRegistryTag);
#undef QUARN_PACKAGE_DETAIL_RECORD

// Under one key per package type; `conan` and `pypi` use the common shape.
QUARN_RECORD(PackageDetail, "PackageDetail", (cargo, "cargo", CommonRegistryPackageDetail),
             (composer, "composer", CommonRegistryPackageDetail), (conan, "conan", CommonRegistryPackageDetail),
             (docker, "docker", ContainerPackageDetail), (dockermodel, "dockermodel", DockerModelPackageDetail),
             (generic, "generic", CommonRegistryPackageDetail), (helm, "helm", ChartPackageDetail),
             (maven, "maven", CommonRegistryPackageDetail), (npm, "npm", CommonRegistryPackageDetail),
             (nuget, "nuget", CommonRegistryPackageDetail), (ohpm, "ohpm", CommonRegistryPackageDetail),
             (pypi, "pypi", CommonRegistryPackageDetail));

// ---- tag details ----------------------------------------------------------

QUARN_RECORD(ContainerTagDetail, "ContainerTagDetail", (address, "address", std::string),
             (annotations, "annotations", ContainerAnnotation), (git_address, "git_address", std::string),
             (guarded, "guarded", bool), (has_provenance, "has_provenance", bool), (image, "image", ContainerImage),
             (last_pusher, "last_pusher", LastPusher), (matches_requested_arch, "matches_requested_arch", bool),
             (options, "options", std::vector<ContainerImage>), (package, "package", std::string),
             (pull_count, "pull_count", std::int64_t), (recent_pull_count, "recent_pull_count", std::int64_t),
             (slug, "slug", std::string), (tag, "tag", std::string), (type, "type", std::string));

// DockerModelTag with `name` replaced by `package`, `slug` and `tag`; the other members are the
// same, including the text `config.size` beside the integer `size`.
QUARN_RECORD(DockerModelTagDetail, "DockerModelTagDetail", (address, "address", std::string),
             (config, "config", DockerModelConfig), (descriptor, "descriptor", DockerModelDescriptor),
             (git_address, "git_address", std::string), (guarded, "guarded", bool),
             (has_provenance, "has_provenance", bool), (last_pusher, "last_pusher", LastPusher),
             (package, "package", std::string), (pull_count, "pull_count", std::int64_t),
             (recent_pull_count, "recent_pull_count", std::int64_t), (size, "size", std::int64_t),
             (slug, "slug", std::string), (tag, "tag", std::string));

// Follows ChartTag but names the tag through `package`, `slug` and `tag` instead of `name`, and
// has no `digest`. Code that needs the digest has to take it from the tag list or from
// HelmProvenance.
QUARN_RECORD(ChartTagDetail, "ChartTagDetail", (address, "address", std::string),
             (git_address, "git_address", std::string), (guarded, "guarded", bool),
             (has_provenance, "has_provenance", bool), (is_deprecated, "is_deprecated", bool),
             (last_pusher, "last_pusher", LastPusher), (metadata, "metadata", Metadata),
             (package, "package", std::string), (pull_count, "pull_count", std::int64_t),
             (recent_pull_count, "recent_pull_count", std::int64_t), (size, "size", std::int64_t),
             (slug, "slug", std::string), (tag, "tag", std::string));

// One entry of the `dependencies` list in the tag details built by the macro below. Charts don't
// use it: their dependencies are ChartDependency entries inside Metadata.
QUARN_RECORD(DtoDependency, "DtoDependency", (artifact, "artifact", std::string),
             (framework_name, "framework_name", std::string), (name, "name", std::string));

// Name and size only, with no digest or download address, so an entry of `files` can't be used by
// itself to fetch or verify the file.
QUARN_RECORD(File, "File", (name, "name", std::string), (size, "size", std::int64_t));

// `requires` is a keyword since C++20, so the member is `requires_` while the JSON key stays
// "requires". `compiler` and `options` are string maps, so numbers and flags in them come as text:
// a compiler version 11 would be "11".
QUARN_RECORD(ConanPackage, "ConanPackage", (arch, "arch", std::string), (build_type, "build_type", std::string),
             (compiler, "compiler", std::map<std::string, std::string>),
             (options, "options", std::map<std::string, std::string>), (os, "os", std::string),
             (package_id, "package_id", std::string), (package_revision, "package_revision", std::string),
             (requires_, "requires", std::vector<std::string>));

// Differs from the chart record Metadata only in the capital D, and the two share no members, so a
// slip in case picks an unrelated type. This one serves the common tag detail; Metadata belongs to
// charts.
QUARN_RECORD(MetaData, "MetaData", (author, "author", std::string), (home_page, "home_page", std::string),
             (license_url, "license_url", std::string), (package_name, "package_name", std::string),
             (package_tag, "package_tag", std::string), (package_type, "package_type", std::string),
             (readme, "readme", std::string), (repository_url, "repository_url", std::string));

// MetaData plus `minimum_stability`. The shared members are repeated, not inherited, so a change
// to one of them has to be made in MetaData and ConanMetaData as well.
QUARN_RECORD(PyPIMetaData, "PyPIMetaData", (author, "author", std::string), (home_page, "home_page", std::string),
             (license_url, "license_url", std::string), (minimum_stability, "minimum_stability", std::string),
             (package_name, "package_name", std::string), (package_tag, "package_tag", std::string),
             (package_type, "package_type", std::string), (readme, "readme", std::string),
             (repository_url, "repository_url", std::string));

// MetaData plus the recipe reference, the recipe revision and the list of binary packages. The
// recipe revision applies to the whole tag, while each ConanPackage has a `package_revision` of
// its own.
QUARN_RECORD(ConanMetaData, "ConanMetaData", (author, "author", std::string),
             (conan_packages, "conan_packages", std::vector<ConanPackage>),
             (conan_recipe_revision, "conan_recipe_revision", std::string),
             (conan_reference, "conan_reference", std::string), (home_page, "home_page", std::string),
             (license_url, "license_url", std::string), (package_name, "package_name", std::string),
             (package_tag, "package_tag", std::string), (package_type, "package_type", std::string),
             (readme, "readme", std::string), (repository_url, "repository_url", std::string));

// The tag details of Conan, PyPI and the other types differ in `metadata` only.
#define QUARN_REGISTRY_TAG_DETAIL_RECORD(Name, Meta)                                                              \
  QUARN_RECORD(                                                                                                   \
      Name, #Name, (address, "address", std::string), (dependencies, "dependencies", std::vector<DtoDependency>), \
      (desc, "desc", std::string), (files, "files", std::vector<File>), (guarded, "guarded", bool),               \
      (has_provenance, "has_provenance", bool), (last_pusher, "last_pusher", LastPusher),                         \
      (metadata, "metadata", Meta), (package, "package", std::string), (pull_count, "pull_count", std::int64_t),  \
      (recent_pull_count, "recent_pull_count", std::int64_t), (size, "size", std::int64_t),                       \
      (slug, "slug", std::string), (status, "status", std::string), (tag, "tag", std::string))

// The first macro argument is both the C++ type and, through #Name, the record's name text, so
// renaming the type changes that text as well. The second is the type of `metadata` and must
// already be declared.
QUARN_REGISTRY_TAG_DETAIL_RECORD(ConanRegistryTagDetail, ConanMetaData);
// Only the tag detail has a PyPI shape; in the package detail and the tag list `pypi` uses the
// common types.
QUARN_REGISTRY_TAG_DETAIL_RECORD(PyPIRegistryTagDetail, PyPIMetaData);
// Used for seven keys of TagDetail: cargo, composer, generic, maven, npm, nuget and ohpm.
QUARN_REGISTRY_TAG_DETAIL_RECORD(CommonRegistryTagDetail, MetaData);
#undef QUARN_REGISTRY_TAG_DETAIL_RECORD

// Same twelve keys as PackageDetail, but `conan` and `pypi` have their own types here. Code that
// handles both wrappers can't treat those two as common in each. For a pypi tag, `pypi.metadata`
// is a PyPIMetaData; for an npm tag, `npm.metadata` is a MetaData.
QUARN_RECORD(TagDetail, "TagDetail", (cargo, "cargo", CommonRegistryTagDetail),
             (composer, "composer", CommonRegistryTagDetail), (conan, "conan", ConanRegistryTagDetail),
             (docker, "docker", ContainerTagDetail), (dockermodel, "dockermodel", DockerModelTagDetail),
             (generic, "generic", CommonRegistryTagDetail), (helm, "helm", ChartTagDetail),
             (maven, "maven", CommonRegistryTagDetail), (npm, "npm", CommonRegistryTagDetail),
             (nuget, "nuget", CommonRegistryTagDetail), (ohpm, "ohpm", CommonRegistryTagDetail),
             (pypi, "pypi", PyPIRegistryTagDetail));

// ---- provenance -----------------------------------------------------------

#define QUARN_PLAIN_PROVENANCE_RECORD(Name)                                                             \
  QUARN_RECORD(Name, #Name, (digest, "digest", std::string), (git_address, "git_address", std::string), \
               (git_commit, "git_commit", std::string), (last_pusher, "last_pusher", LastPusher),       \
               (package, "package", std::string), (registry_address, "registry_address", std::string),  \
               (sn, "sn", std::string), (tag, "tag", std::string))

// The three plain provenance records have identical members yet remain distinct types, so a
// function written for one doesn't accept another unless it is a template. Each describes a single
// artifact: one `digest` with one `git_commit`.
QUARN_PLAIN_PROVENANCE_RECORD(HelmProvenance);
QUARN_PLAIN_PROVENANCE_RECORD(DockerModelProvenance);
// Covers the same seven package types as CommonRegistryTagDetail; conan and pypi use the source
// lists below.
QUARN_PLAIN_PROVENANCE_RECORD(CommonRegistryProvenance);
#undef QUARN_PLAIN_PROVENANCE_RECORD

// The plain provenance members plus `images`. It is written out in full because `images` has to
// stand between `git_commit` and `last_pusher` to keep the key order.
QUARN_RECORD(ContainerProvenance, "ContainerProvenance", (digest, "digest", std::string),
             (git_address, "git_address", std::string), (git_commit, "git_commit", std::string),
             (images, "images", std::vector<ContainerImage>), (last_pusher, "last_pusher", LastPusher),
             (package, "package", std::string), (registry_address, "registry_address", std::string),
             (sn, "sn", std::string), (tag, "tag", std::string));

// The origin of one binary package: `package_id` and `package_revision` have the same names and
// types as in ConanPackage, which lets a source be matched with its entry in `conan_packages`.
QUARN_RECORD(ConanProvenanceSource, "ConanProvenanceSource", (digest, "digest", std::string),
             (git_address, "git_address", std::string), (git_commit, "git_commit", std::string),
             (package_id, "package_id", std::string), (package_revision, "package_revision", std::string),
             (sn, "sn", std::string));

// The origin of one file, told apart by `file_name` where the Conan source uses a package id and
// revision.
QUARN_RECORD(PypiProvenanceSource, "PypiProvenanceSource", (digest, "digest", std::string),
             (file_name, "file_name", std::string), (git_address, "git_address", std::string),
             (git_commit, "git_commit", std::string), (sn, "sn", std::string));

// Here `digest`, `git_address`, `git_commit` and `sn` belong to each entry of `sources`, not to
// the tag, so one tag can hold packages built from different commits. Code that reads a top-level
// `git_commit` from the plain records must loop over `sources` instead.
QUARN_RECORD(ConanProvenance, "ConanProvenance", (last_pusher, "last_pusher", LastPusher),
             (package, "package", std::string), (registry_address, "registry_address", std::string),
             (sources, "sources", std::vector<ConanProvenanceSource>), (tag, "tag", std::string));

// Same layout as ConanProvenance with file-based sources: a tag with two files can list two
// entries, each with its own digest and commit.
QUARN_RECORD(PypiProvenance, "PypiProvenance", (last_pusher, "last_pusher", LastPusher),
             (package, "package", std::string), (registry_address, "registry_address", std::string),
             (sources, "sources", std::vector<PypiProvenanceSource>), (tag, "tag", std::string));

// Keyed like TagDetail, with twelve members for the package types. Adding a package type means a
// new key here and in ArtifactoryDtoTag, PackageDetail and TagDetail, as well as a PackageType
// value, each key at its sorted place.
QUARN_RECORD(Provenance, "Provenance", (cargo, "cargo", CommonRegistryProvenance),
             (composer, "composer", CommonRegistryProvenance), (conan, "conan", ConanProvenance),
             (docker, "docker", ContainerProvenance), (dockermodel, "dockermodel", DockerModelProvenance),
             (generic, "generic", CommonRegistryProvenance), (helm, "helm", HelmProvenance),
             (maven, "maven", CommonRegistryProvenance), (npm, "npm", CommonRegistryProvenance),
             (nuget, "nuget", CommonRegistryProvenance), (ohpm, "ohpm", CommonRegistryProvenance),
             (pypi, "pypi", PypiProvenance));

// The debug text of a last pusher, every member shown: Some("…") or None.
std::string fmt_last_pusher_debug(const LastPusher& p);

}  // namespace quarn::api
