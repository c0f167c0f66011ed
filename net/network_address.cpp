/*
 * Walks the interface list once and keeps the first usable IPv4 address and the first usable IPv6
 * address as numeric text. It answers with the IPv4 one when there is any.
 */
#include "net/network_address.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

int network_get_local_address(char *buffer, size_t size) {
  if (size == 0) return 0;
  struct ifaddrs *list = NULL;
  if (getifaddrs(&list) != 0) return 0;
  char v4[NI_MAXHOST] = "", v6[NI_MAXHOST] = "";
  for (struct ifaddrs *entry = list; entry; entry = entry->ifa_next) {
    // Entries with no address, and the interface named "lo", never count.
    if (!entry->ifa_addr || (entry->ifa_name && strcmp(entry->ifa_name, "lo") == 0)) continue;
    const int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    char *slot = family == AF_INET ? v4 : v6;
    if (slot[0]) continue;
    // getnameinfo takes the address length of the family, and the list gives only the family.
    const socklen_t length = family == AF_INET ? sizeof(struct sockaddr_in) : sizeof(struct sockaddr_in6);
    char text[NI_MAXHOST];
    if (getnameinfo(entry->ifa_addr, length, text, sizeof(text), NULL, 0, NI_NUMERICHOST) != 0) continue;
    if (strcmp(text, family == AF_INET ? "127.0.0.1" : "::1") == 0) continue;
    memcpy(slot, text, sizeof(text));
  }
  freeifaddrs(list);
  const char *found = v4[0] ? v4 : v6;
  const size_t length = strlen(found);
  // When nothing was found, or there is no room for the text and its NUL, buffer is left
  // untouched.
  if (length == 0 || length + 1 > size) return 0;
  memcpy(buffer, found, length + 1);
  return 1;
}
