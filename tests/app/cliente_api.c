/* Another program of the user, as a sender of requests would write it: plain
 * C over mq_open. It opens the program's two queues (never creating them),
 * sends each request given and writes each reply, one a line, to the output
 * file ("(none)" when none came in time; "(send failed)" when the request
 * could not be queued).
 *
 *   cliente_api TX RX OUT [-w MS] REQUEST...   (-w: the wait for a reply)
 *   cliente_api TX RX OUT --flood N
 *     sends N requests "F|0" without waiting, then reads every reply that
 *     comes until a second passes without one, and writes
 *     "queued Q full F replies R". */
#include <errno.h>
#include <fcntl.h>
#include <mqueue.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static struct timespec After(int ms) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  t.tv_sec += ms / 1000;
  t.tv_nsec += (long)(ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

/* The reply's length, or -1 when none came within ms. */
static long Reply(mqd_t rx, char* buf, size_t size, int ms) {
  struct timespec until = After(ms);
  ssize_t n;
  do {
    n = mq_timedreceive(rx, buf, size, NULL, &until);
  } while (n < 0 && errno == EINTR);
  return (long)n;
}

static int Flood(mqd_t tx, mqd_t rx, char* buf, size_t size, long count, FILE* out) {
  long queued = 0, full = 0, replies = 0;
  for (long i = 0; i < count; ++i) {
    if (mq_send(tx, "F|0", 3, 0) == 0) {
      ++queued;
    } else if (errno == EAGAIN) {
      ++full;
    } else {
      perror("mq_send");
      return 1;
    }
  }
  while (Reply(rx, buf, size, 1000) >= 0) ++replies;
  fprintf(out, "queued %ld full %ld replies %ld\n", queued, full, replies);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s TX RX OUT [-w MS] REQUEST... | --flood N\n", argv[0]);
    return 2;
  }
  int flood = argc == 6 && strcmp(argv[4], "--flood") == 0;
  mqd_t tx = mq_open(argv[1], O_WRONLY | (flood ? O_NONBLOCK : 0));
  mqd_t rx = mq_open(argv[2], O_RDONLY);
  if (tx == (mqd_t)-1 || rx == (mqd_t)-1) {
    perror("mq_open");
    return 1;
  }
  struct mq_attr attr;
  mq_getattr(rx, &attr);
  size_t size = (size_t)attr.mq_msgsize;
  char* buf = malloc(size + 1);
  FILE* out = fopen(argv[3], "w");
  if (buf == NULL || out == NULL) return 1;
  int status = 0;
  if (flood) {
    status = Flood(tx, rx, buf, size, atol(argv[5]), out);
  } else {
    int wait = 5000;
    int first = 4;
    if (argc > 5 && strcmp(argv[4], "-w") == 0) {
      wait = atoi(argv[5]);
      first = 6;
    }
    for (int i = first; i < argc; ++i) {
      struct timespec until = After(5000);
      if (mq_timedsend(tx, argv[i], strlen(argv[i]), 0, &until) != 0) {
        fprintf(out, "(send failed)\n");
        continue;
      }
      long n = Reply(rx, buf, size, wait);
      if (n < 0) {
        fprintf(out, "(none)\n");
      } else {
        buf[n] = '\0';
        fprintf(out, "%s\n", buf);
      }
    }
  }
  fclose(out);
  free(buf);
  return status;
}
