# shellcheck shell=bash
# Sourced by the scripts. need_packages NAME PACKAGE...: as root, installs the Debian
# packages that are missing through apt-get; as anyone else, names them and the command
# that installs them in one line and ends the script with status 1, before it builds
# anything (sudo may be absent or ask for a password no script can give).
need_packages() {
    local script=$1 package
    shift
    local missing=()
    if ! command -v dpkg-query >/dev/null; then
        echo "$script: no dpkg-query to check for $*; going on without" >&2
        return 0
    fi
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "$script: needs the Debian packages ${missing[*]}; install them as root with:" \
            "apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]}"
    apt-get update -qq </dev/null || { echo "$script: apt-get update failed" >&2; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" </dev/null || {
        echo "$script: apt-get could not install ${missing[*]}" >&2
        exit 1
    }
}

# A failing command ends the script with one line that names it, below what it printed;
# at once, so that the function it failed in and each caller do not add a line of their
# own.
say_what_failed() {
    # shellcheck disable=SC2064 # the name is the one given now
    trap "report_failure \$? '$1' \"\$BASH_COMMAND\"" ERR
}

report_failure() {
    echo "$2: failed (status $1): $3" >&2
    exit "$1"
}
