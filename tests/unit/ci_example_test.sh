#!/usr/bin/env bash
# ci_example_test.sh BUILD_DIR: the README's CI example ("Building in CI"), read out of the README
# with a YAML parser and its step run as GitHub Actions runs one (bash -e -o pipefail), in a
# checkout of the example product, for the tag v2.0.0-rc1 and with a certificate of the test's
# own in its secrets. Where the upload step takes the artifact from, it leaves a signed installer
# of that version and what verify said of it; for a tag whose version an installer cannot
# carry, the step fails and leaves nothing to upload.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
work="$build/ci-example-test"
fail() { echo "FAIL: ci-example: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# The first YAML block of the section, and in it the step that runs commands, its secrets and the
# folder that the upload step takes.
awk '/^## Building in CI$/ { section = 1 } section && /^```yaml$/ { block = 1; next }
     block && /^```$/ { exit } block' "$root/README.md" > workflow.yml
steps='.jobs.installer.steps[]'
yq -r "$steps | select(.run) | .run" workflow.yml > step.sh
[ -s step.sh ] || fail "the README's workflow has no step that runs commands"
secrets=$(yq -r "[$steps | select(.run) | .env | keys[]] | join(\" \")" workflow.yml)
[ "$secrets" = "SIGNING_PASSWORD SIGNING_PFX" ] || fail "the step takes the secrets $secrets"
artifact=$(yq -r "$steps | select(.uses // \"\" | startswith(\"actions/upload-artifact\")) | .with.path" workflow.yml)
[ -n "$artifact" ] || fail "the README's workflow uploads no artifact"

# The publisher's certificate and key, as the secrets hold them.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orbit Software" -keyout key.pem -out certificate.pem \
  -addext basicConstraints=critical,CA:FALSE -addext extendedKeyUsage=codeSigning 2>/dev/null
openssl pkcs12 -export -inkey key.pem -in certificate.pem -passout "pass:test password" -out publisher.pfx

run_step() {  # TAG: the step in a fresh checkout, its output in step-TAG.txt
  rm -rf checkout
  cp -r "$root/examples" checkout
  (cd checkout && PATH="$build/bin:$PATH" GITHUB_REF_NAME=$1 SIGNING_PFX=$(base64 -w0 ../publisher.pfx) \
    SIGNING_PASSWORD="test password" bash --noprofile --norc -eo pipefail ../step.sh) > "step-$1.txt" 2>&1
}

run_step v2.0.0-rc1 || fail "the step failed: $(cat step-v2.0.0-rc1.txt)"
dist="checkout/$artifact"
[ "$(ls "$dist")" = "orbit-2.0.0-rc1-setup.exe
verify.json" ] || fail "the artifact holds $(ls "$dist")"
installer="$dist/orbit-2.0.0-rc1-setup.exe"
osslsigncode verify -CAfile certificate.pem -in "$installer" > verified.txt 2>&1 || fail "$(cat verified.txt)"
grep -q "Signature verification: ok" verified.txt || fail "$(cat verified.txt)"
[ "$(jq -r '.signature_bytes > 0 and .trailing_bytes == 0' "$dist/verify.json")" = true ] ||
  fail "verify.json: $(cat "$dist/verify.json")"
[ "$("$build/bin/caskerel" list --json "$installer" | jq -r .version)" = 2.0.0-rc1 ] || fail "the installer's version"
[ ! -e checkout/publisher.pfx ] || fail "the step leaves the key behind"

# 70000 is more than a file version's number holds.
! run_step v70000.1 || fail "the step passed for the tag v70000.1: $(cat step-v70000.1.txt)"
grep -q "^caskerel: --version: version begins with the number 70000" step-v70000.1.txt ||
  fail "the step for v70000.1 said: $(cat step-v70000.1.txt)"
[ ! -e "$dist" ] || fail "the failed step left $(ls "$dist")"
echo "ci-example: the README's CI step built, signed and verified 2.0.0-rc1, and refused 70000.1"
