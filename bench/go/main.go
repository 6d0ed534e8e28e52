// The Go peer of the load tests: POST /ping with the same reply as ours, and a gated
// request that makes the same Redis calls per request as our cookie renewal and the
// gate's session look-up: MGET of the index, EXISTS, the two EXPIREs in one round trip,
// and the gate takes the renewal's finding (-old: the two EXPIREs one by one and the
// gate's own MGET and EXISTS, six round trips). Standard library only (the RESP client
// is below).
//
//	peer -addr 127.0.0.1:18090                                   POST /ping
//	peer -addr 127.0.0.1:18091 -redis 127.0.0.1:6379 -appid X    POST /vantoq/bench.gated too
package main

import (
	"bufio"
	"errors"
	"flag"
	"fmt"
	"log"
	"net"
	"net/http"
	"net/url"
	"strconv"
	"strings"
	"sync"
)

const (
	sessionCookie = "vantoqsession"
	lifetime      = 86400
)

var pingReply = []byte(`{"data":"pong","errcode":0}`)

func ping(w http.ResponseWriter, r *http.Request) {
	if r.Method != http.MethodPost {
		http.NotFound(w, r)
		return
	}
	w.Header().Set("Content-Type", "application/json; charset=utf-8")
	w.Write(pingReply)
}

// ---- a small RESP client: one command, one round trip, as our client sends them.

type reply struct {
	kind  byte // '+', '-', ':', '$', '*'
	str   string
	num   int64
	nil   bool
	elems []reply
}

type conn struct {
	c net.Conn
	r *bufio.Reader
	w *bufio.Writer
}

func (c *conn) command(args ...string) (reply, error) {
	fmt.Fprintf(c.w, "*%d\r\n", len(args))
	for _, a := range args {
		fmt.Fprintf(c.w, "$%d\r\n%s\r\n", len(a), a)
	}
	if err := c.w.Flush(); err != nil {
		return reply{}, err
	}
	return c.read()
}

func (c *conn) read() (reply, error) {
	line, err := c.r.ReadString('\n')
	if err != nil {
		return reply{}, err
	}
	if len(line) < 3 {
		return reply{}, errors.New("redis: short line")
	}
	kind, body := line[0], line[1:len(line)-2]
	out := reply{kind: kind}
	switch kind {
	case '+':
		out.str = body
	case '-':
		return out, errors.New(body)
	case ':':
		out.num, err = strconv.ParseInt(body, 10, 64)
	case '$':
		n, _ := strconv.Atoi(body)
		if n < 0 {
			out.nil = true
			return out, nil
		}
		buf := make([]byte, n+2)
		if _, err = readFull(c.r, buf); err == nil {
			out.str = string(buf[:n])
		}
	case '*':
		n, _ := strconv.Atoi(body)
		if n < 0 {
			out.nil = true
			return out, nil
		}
		out.elems = make([]reply, n)
		for i := range out.elems {
			if out.elems[i], err = c.read(); err != nil {
				break
			}
		}
	default:
		err = errors.New("redis: bad reply")
	}
	return out, err
}

func readFull(r *bufio.Reader, buf []byte) (int, error) {
	n := 0
	for n < len(buf) {
		m, err := r.Read(buf[n:])
		n += m
		if err != nil {
			return n, err
		}
	}
	return n, nil
}

type pool struct {
	addr string
	mu   sync.Mutex
	idle []*conn
}

func (p *pool) get() (*conn, error) {
	p.mu.Lock()
	if n := len(p.idle); n > 0 {
		c := p.idle[n-1]
		p.idle = p.idle[:n-1]
		p.mu.Unlock()
		return c, nil
	}
	p.mu.Unlock()
	c, err := net.Dial("tcp", p.addr)
	if err != nil {
		return nil, err
	}
	return &conn{c: c, r: bufio.NewReader(c), w: bufio.NewWriter(c)}, nil
}

func (p *pool) put(c *conn, err error) {
	if err != nil {
		c.c.Close()
		return
	}
	p.mu.Lock()
	p.idle = append(p.idle, c)
	p.mu.Unlock()
}

// ---- the session calls, command for command as ours.

type sessions struct {
	pool  *pool
	appid string
	old   bool // the calls before: the two EXPIREs one by one, the gate looks up again
}

func (s *sessions) base(kind, value string) string { return s.appid + ":" + kind + ":" + value }

// findKey: the index names the session's key; it counts only while the key exists.
func (s *sessions) findKey(c *conn, sid string) (string, error) {
	if sid == "" || strings.Contains(sid, ":") {
		return "", nil
	}
	base := s.base(sessionCookie, sid)
	found, err := c.command("MGET", s.base(sessionCookie+"_sid", sid), s.base(sessionCookie+"_sid", "since"))
	if err != nil || len(found.elems) != 2 || found.elems[0].nil {
		return "", err
	}
	key := found.elems[0].str
	if !strings.HasPrefix(key, base+":") {
		return "", nil
	}
	exists, err := c.command("EXISTS", key)
	if err != nil || exists.num != 1 {
		return "", err
	}
	return key, nil
}

// pipeline sends the commands in one round trip and reads their replies.
func (c *conn) pipeline(cmds ...[]string) error {
	for _, args := range cmds {
		fmt.Fprintf(c.w, "*%d\r\n", len(args))
		for _, a := range args {
			fmt.Fprintf(c.w, "$%d\r\n%s\r\n", len(a), a)
		}
	}
	if err := c.w.Flush(); err != nil {
		return err
	}
	for range cmds {
		if _, err := c.read(); err != nil {
			return err
		}
	}
	return nil
}

func (s *sessions) renew(sid string) (string, error) {
	c, err := s.pool.get()
	if err != nil {
		return "", err
	}
	key, err := s.findKey(c, sid)
	if err == nil && key != "" {
		life := strconv.Itoa(lifetime)
		index := s.base(sessionCookie+"_sid", sid)
		if s.old {
			if _, err = c.command("EXPIRE", key, life); err == nil {
				_, err = c.command("EXPIRE", index, life)
			}
		} else {
			err = c.pipeline([]string{"EXPIRE", key, life}, []string{"EXPIRE", index, life})
		}
	}
	s.pool.put(c, err)
	return key, err
}

func userOfKey(key, base string) string {
	rest := key[len(base)+1:]
	if i := strings.IndexByte(rest, ':'); i >= 0 {
		rest = rest[:i]
	}
	return rest
}

func (s *sessions) userID(sid string) (string, error) {
	c, err := s.pool.get()
	if err != nil {
		return "", err
	}
	key, err := s.findKey(c, sid)
	s.pool.put(c, err)
	if err != nil || key == "" {
		return "", err
	}
	return userOfKey(key, s.base(sessionCookie, sid)), nil
}

func (s *sessions) gated(w http.ResponseWriter, r *http.Request) {
	if r.Method != http.MethodPost {
		http.NotFound(w, r)
		return
	}
	w.Header().Set("Content-Type", "application/json; charset=utf-8")
	cookie, _ := r.Cookie(sessionCookie)
	sid := ""
	if cookie != nil {
		sid = cookie.Value
	}
	maxAge := 1
	user := ""
	if sid != "" {
		if key, err := s.renew(sid); err == nil && key != "" {
			maxAge = lifetime
			user = userOfKey(key, s.base(sessionCookie, sid))
		}
		w.Header().Set("Set-Cookie", fmt.Sprintf("%s=%s; Path=/; Max-Age=%d; SameSite=Strict", sessionCookie, url.QueryEscape(sid), maxAge))
	}
	// The gate's look-up: the renewal's finding, unless it found nothing.
	if s.old || user == "" {
		user, _ = s.userID(sid)
	}
	if user == "" {
		w.Write([]byte(`{"errcode":-1,"errmsg":"无效的会话，请重新登录"}`))
		return
	}
	w.Write([]byte(`{"data":"` + user + `","errcode":0}`))
}

func main() {
	addr := flag.String("addr", "127.0.0.1:18090", "listen address")
	redis := flag.String("redis", "", "Redis address for the gated route")
	appid := flag.String("appid", "", "the key prefix of the sessions")
	old := flag.Bool("old", false, "make the Redis calls our server made before (6 round trips)")
	flag.Parse()
	mux := http.NewServeMux()
	mux.HandleFunc("/ping", ping)
	if *redis != "" {
		s := &sessions{pool: &pool{addr: *redis}, appid: *appid, old: *old}
		mux.HandleFunc("/vantoq/bench.gated", s.gated)
	}
	log.Fatal(http.ListenAndServe(*addr, mux))
}
