// Sample Go for comparing highlighters.
package main

import (
	"context"
	"errors"
	"fmt"
	"io"
	"net/http"
	"os"
	"sort"
	"strings"
	"sync"
	"time"
)

// Version is set at build time.
var Version = "dev"

const (
	MaxItems     = 128
	defaultName  = "world"
	ratio        = 1.5e3
	hexMask      = 0xFF
	octal        = 0o755
	binary       = 0b1010
	runeValue    = 'x'
	escapedRune  = '\n'
	rawString    = `raw \n string`
	interpolated = "tab\tnewline\n"
)

type State int

const (
	Idle State = iota
	Running
	Stopped
)

func (s State) String() string {
	switch s {
	case Idle:
		return "idle"
	case Running:
		return "running"
	default:
		return fmt.Sprintf("State(%d)", int(s))
	}
}

type Store[K comparable, V any] struct {
	mu    sync.RWMutex
	items map[K]V
	hits  int64
}

func NewStore[K comparable, V any]() *Store[K, V] {
	return &Store[K, V]{items: make(map[K]V)}
}

func (s *Store[K, V]) Get(key K) (V, bool) {
	s.mu.RLock()
	defer s.mu.RUnlock()
	v, ok := s.items[key]
	if ok {
		s.hits++
	}
	return v, ok
}

func (s *Store[K, V]) Set(key K, value V) {
	s.mu.Lock()
	s.items[key] = value
	s.mu.Unlock()
}

type Shape interface {
	Area() float64
	Perimeter() float64
}

type Rect struct {
	Width, Height float64 `json:"width"`
	Name          string  `json:"name,omitempty"`
}

func (r Rect) Area() float64      { return r.Width * r.Height }
func (r Rect) Perimeter() float64 { return 2 * (r.Width + r.Height) }

var ErrNotFound = errors.New("not found")

type wrapped struct{ err error }

func (w *wrapped) Error() string { return "wrapped: " + w.err.Error() }
func (w *wrapped) Unwrap() error { return w.err }

func fetch(ctx context.Context, url string) ([]byte, error) {
	req, err := http.NewRequestWithContext(ctx, http.MethodGet, url, nil)
	if err != nil {
		return nil, fmt.Errorf("request: %w", err)
	}
	resp, err := http.DefaultClient.Do(req)
	if err != nil {
		return nil, &wrapped{err}
	}
	defer resp.Body.Close()
	if resp.StatusCode != http.StatusOK {
		return nil, ErrNotFound
	}
	return io.ReadAll(resp.Body)
}

func worker(id int, jobs <-chan int, results chan<- string, wg *sync.WaitGroup) {
	defer wg.Done()
	for j := range jobs {
		time.Sleep(time.Millisecond * time.Duration(j))
		results <- fmt.Sprintf("worker %d finished job %d", id, j)
	}
}

func main() {
	ctx, cancel := context.WithTimeout(context.Background(), 2*time.Second)
	defer cancel()

	jobs := make(chan int, MaxItems)
	results := make(chan string, MaxItems)
	var wg sync.WaitGroup
	for w := 1; w <= 3; w++ {
		wg.Add(1)
		go worker(w, jobs, results, &wg)
	}
	for j := 0; j < 9; j++ {
		jobs <- j
	}
	close(jobs)
	go func() {
		wg.Wait()
		close(results)
	}()

	var lines []string
	for r := range results {
		lines = append(lines, r)
	}
	sort.Strings(lines)
	fmt.Println(strings.Join(lines, "\n"))

	store := NewStore[string, Rect]()
	store.Set("a", Rect{Width: 2, Height: 3, Name: "a"})
	if r, ok := store.Get("a"); ok && r.Area() > 5 {
		fmt.Printf("%s: %.1f\n", r.Name, r.Area())
	}

	shapes := []Shape{Rect{1, 2, "x"}, Rect{Width: 3, Height: 4}}
	for i, s := range shapes {
		switch v := s.(type) {
		case Rect:
			fmt.Println(i, v.Name, v.Perimeter())
		default:
			panic("unknown shape")
		}
	}

	select {
	case <-ctx.Done():
		fmt.Fprintln(os.Stderr, "timeout:", ctx.Err())
	case <-time.After(10 * time.Millisecond):
	}

	if _, err := fetch(ctx, "http://localhost:1"); errors.Is(err, ErrNotFound) {
		os.Exit(1)
	} else if err != nil {
		var w *wrapped
		if errors.As(err, &w) {
			fmt.Println("wrapped error")
		}
	}

	matrix := [3][3]int{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}
	total := 0
outer:
	for _, row := range matrix {
		for _, v := range row {
			if v < 0 {
				break outer
			}
			total += v
		}
	}
	m := map[string][]int{"a": {1, 2}, "b": nil}
	delete(m, "b")
	x := complex(1, 2)
	_ = real(x) + imag(x)
	p := new(int)
	*p = total &^ hexMask
	_ = len(m) + cap(lines) + *p<<2 | octal ^ binary
	defer func() {
		if r := recover(); r != nil {
			fmt.Println("recovered:", r)
		}
	}()
	fmt.Println(Version, defaultName, ratio, runeValue, escapedRune, rawString, interpolated, Idle)
}

/* Block comment
   on two lines. */
func variadic(prefix string, values ...interface{}) string {
	return prefix + fmt.Sprint(values...)
}
