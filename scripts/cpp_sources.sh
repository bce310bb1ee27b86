# Sourced by scripts/format.sh and scripts/lint.sh: cpp_sources prints, NUL-separated, every
# C++ file of the project's own folders that git knows (tracked or new, not ignored).
cpp_sources() {
  git -C "$(git rev-parse --show-toplevel)" ls-files -z --cached --others --exclude-standard \
    --full-name -- 'app/*' 'bench/*' 'converter/*' 'fuzz/*' 'kit/*' 'terminal/*' 'tests/*' \
    'tools/*' |
    grep -zE '\.(cpp|h|hpp|cc)$' |
    sed -z "s|^|$(git rev-parse --show-toplevel)/|"
}
