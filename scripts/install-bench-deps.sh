#!/usr/bin/env bash
# Installs what the load tests under bench/ measure the server against, from Debian:
# wrk (the load generator), nginx-light (the static-file peer) and golang-go (the Go
# peer). The tests and the build do not need them, so CI does not run this.
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends wrk nginx-light golang-go
