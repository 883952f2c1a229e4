#!/usr/bin/env bash
# Installs what the build needs. Sourced by ./toq and ./test with the list of
# commands and files to check; installs with apt-get when run as root,
# otherwise says what to install.
toq_need() {
    local missing=()
    local pkg check
    for pair in "$@"; do
        pkg=${pair%%:*}
        check=${pair#*:}
        if [[ $check == /* ]]; then
            [[ -e $check ]] || missing+=("$pkg")
        else
            command -v "$check" >/dev/null 2>&1 || missing+=("$pkg")
        fi
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
        echo "toq: installing ${missing[*]}" >&2
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq >/dev/null && apt-get install -y -qq "${missing[@]}" >/dev/null || {
            echo "toq: apt-get install ${missing[*]} failed" >&2
            return 1
        }
    else
        echo "toq: please install: ${missing[*]} (for example: sudo apt-get install ${missing[*]})" >&2
        return 1
    fi
}

TOQ_BUILD_DEPS=(cmake:cmake ninja-build:ninja g++:g++ pkg-config:pkg-config
                libutf8proc-dev:/usr/include/utf8proc.h)
TOQ_TEST_DEPS=(googletest:/usr/src/googletest libgtest-dev:/usr/include/gtest/gtest.h
               libvterm-dev:/usr/include/vterm.h tmux:tmux
               groff-base:groff)
