#!/usr/bin/env bash
# conntest against talvora-server across a real Linux router in network
# namespaces, for each network case under each test policy:
#
#   client ns (10.99.1.2) -- router ns (10.99.1.1 | 10.99.2.1) -- server ns (10.99.2.2)
#
# The server runs both roles on 10.99.2.2 (server port 80, test port 3479,
# other port 3480); conntest uses its defaults (server port 80, local 2350).
#
# Expected verdicts (exit status of conntest):
#
#   case              what the router does                        same-port   other-port
#   no-nat            routes only                                 GO (0)      GO (0)
#   masquerade        source NAT keeping the client's port        GO (0)      NO GO (3)
#   masquerade-random source NAT, new port per destination        GO (0)      NO GO (3)
#   udp-dropped       drops UDP to the server's port              NO GO (3)   NO GO (3)
#   udp-rejected      rejects it with ICMP port unreachable       none (1)    none (1)
#
# Linux's NAT lets in only replies from the exact address and port the client
# sent to, so data from the other port never passes a masquerade. A rejected
# request comes back as ICMP port unreachable, which ends the run without a
# verdict ("--------Talvora UDP port unreachable.").
#
# All ten runs go in parallel, each in its own three namespaces, so the whole
# test takes about as long as the slowest give-up (18 s).
#
# usage: nat_verdicts.sh SERVER_BIN CONNTEST_BIN     (needs root; exit 77: skipped)
set -uo pipefail
server_bin=$(realpath "$1")
conntest_bin=$(realpath "$2")

if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: network namespaces need root"
  exit 77
fi
for tool in ip iptables; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
probe="tvprobe$$"
if ! ip netns add "$probe" 2>/dev/null; then
  echo "SKIP: cannot create network namespaces here"
  exit 77
fi
if ! ip netns exec "$probe" iptables -t nat -A POSTROUTING -j MASQUERADE 2>/dev/null; then
  ip netns del "$probe"
  echo "SKIP: iptables NAT is not available in namespaces"
  exit 77
fi
ip netns del "$probe"

work=$(mktemp -d)
prefix="tv$$"
cleanup() {
  for pidfile in "$work"/*.pid; do
    [[ -f $pidfile ]] && kill "$(cat "$pidfile")" 2>/dev/null
  done
  sleep 0.2
  # The runs build their namespaces in subshells: find them by our prefix.
  for ns in $(ip netns list | awk '{print $1}' | grep "^${prefix}n"); do ip netns del "$ns" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# build_network <tag> <case>: client, router and server namespaces.
build_network() {
  local tag=$1 case=$2 c="${prefix}${1}c" r="${prefix}${1}r" s="${prefix}${1}s"
  ip netns add "$c" && ip netns add "$r" && ip netns add "$s" || return 1
  ip link add "${tag}c0" netns "$c" type veth peer name "${tag}r0" netns "$r" || return 1
  ip link add "${tag}r1" netns "$r" type veth peer name "${tag}s0" netns "$s" || return 1
  ip -n "$c" addr add 10.99.1.2/24 dev "${tag}c0"
  ip -n "$r" addr add 10.99.1.1/24 dev "${tag}r0"
  ip -n "$r" addr add 10.99.2.1/24 dev "${tag}r1"
  ip -n "$s" addr add 10.99.2.2/24 dev "${tag}s0"
  for ns in "$c" "$r" "$s"; do ip -n "$ns" link set lo up; done
  ip -n "$c" link set "${tag}c0" up
  ip -n "$r" link set "${tag}r0" up
  ip -n "$r" link set "${tag}r1" up
  ip -n "$s" link set "${tag}s0" up
  ip -n "$c" route add default via 10.99.1.1
  ip -n "$s" route add default via 10.99.2.1
  ip netns exec "$r" sysctl -qw net.ipv4.ip_forward=1
  case $case in
    no-nat) ;;
    masquerade)
      ip netns exec "$r" iptables -t nat -A POSTROUTING -o "${tag}r1" -j MASQUERADE ;;
    masquerade-random)
      ip netns exec "$r" iptables -t nat -A POSTROUTING -o "${tag}r1" -j MASQUERADE --random-fully ;;
    udp-dropped)
      ip netns exec "$r" iptables -A FORWARD -p udp -d 10.99.2.2 --dport 80 -j DROP ;;
    udp-rejected)
      ip netns exec "$r" iptables -A FORWARD -p udp -d 10.99.2.2 --dport 80 -j REJECT \
        --reject-with icmp-port-unreachable ;;
  esac
}

# run_case <tag> <case> <policy>: writes <tag>.rc, <tag>.out, <tag>.log
run_case() {
  local tag=$1 case=$2 policy=$3
  if ! build_network "$tag" "$case" 2>"$work/$tag.setup"; then
    echo 99 >"$work/$tag.rc"
    return
  fi
  ip netns exec "${prefix}${tag}s" "$server_bin" --workers 1 --server-listen 10.99.2.2:80 \
    --test-listen 10.99.2.2:3479 --policy "$policy" 2>"$work/$tag.log" &
  echo $! >"$work/$tag.pid"
  for _ in $(seq 100); do
    grep -q "event=start" "$work/$tag.log" 2>/dev/null && break
    sleep 0.05
  done
  timeout 40 ip netns exec "${prefix}${tag}c" "$conntest_bin" --server 10.99.2.2 >"$work/$tag.out" 2>&1
  echo $? >"$work/$tag.rc"
  sleep 0.3 # let the server write its record after an ACK
}

cases=(no-nat masquerade masquerade-random udp-dropped udp-rejected)
policies=(same-port other-port)
declare -A expected=(
  [no-nat/same-port]=0 [no-nat/other-port]=0
  [masquerade/same-port]=0 [masquerade/other-port]=3
  [masquerade-random/same-port]=0 [masquerade-random/other-port]=3
  [udp-dropped/same-port]=3 [udp-dropped/other-port]=3
  [udp-rejected/same-port]=1 [udp-rejected/other-port]=1
)
# What the server's record must say about the client's port (GO runs only).
declare -A port_changed=(
  [no-nat/same-port]=no [no-nat/other-port]=no
  [masquerade/same-port]=no [masquerade-random/same-port]=yes
)
verdict_name() { case $1 in 0) echo "GO" ;; 1) echo "none" ;; 2) echo "MAYBE" ;; 3) echo "NO GO" ;; *) echo "rc $1" ;; esac; }

index=0
declare -A tags
for case in "${cases[@]}"; do
  for policy in "${policies[@]}"; do
    tag="n$index"
    tags[$case/$policy]=$tag
    run_case "$tag" "$case" "$policy" &
    index=$((index + 1))
  done
done
wait

failures=0
printf '%-18s %-11s %-9s %-9s %s\n' case policy expected got result
for case in "${cases[@]}"; do
  for policy in "${policies[@]}"; do
    key="$case/$policy"
    tag=${tags[$key]}
    rc=$(cat "$work/$tag.rc" 2>/dev/null || echo 98)
    result=ok
    if [[ $rc == 99 ]]; then
      result="FAIL: network setup: $(tr '\n' ' ' <"$work/$tag.setup")"
    elif [[ $rc != "${expected[$key]}" ]]; then
      result="FAIL"
    elif [[ $rc == 1 ]] && ! grep -q -- "--------Talvora UDP port unreachable." "$work/$tag.out"; then
      result="FAIL: no port-unreachable line"
    elif [[ -n ${port_changed[$key]:-} ]] &&
      ! grep -q "outcome=ack .*nat_port_changed=${port_changed[$key]} " "$work/$tag.log"; then
      result="FAIL: server record lacks outcome=ack nat_port_changed=${port_changed[$key]}"
    fi
    printf '%-18s %-11s %-9s %-9s %s\n' "$case" "$policy" "$(verdict_name "${expected[$key]}")" \
      "$(verdict_name "$rc")" "$result"
    if [[ $result != ok ]]; then
      failures=$((failures + 1))
      echo "---- conntest output ($key):"; cat "$work/$tag.out" 2>/dev/null
      echo "---- server log ($key):"; cat "$work/$tag.log" 2>/dev/null
    fi
  done
done
((failures == 0))
