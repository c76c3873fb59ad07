// Switching between execution contexts on one OS thread (x86-64, System V).
//
// A suspended context is a stack whose top holds, from the saved stack pointer
// upwards: the MXCSR and x87 control words (8 bytes), r15, r14, r13, r12, rbx,
// rbp and the address to resume at. Only what the ABI makes callee-saved is
// kept; everything else is dead across the call that switches.

        .intel_syntax noprefix
        .text

// void vktContextSwitch(void** saveStackPointer, void* resumeStackPointer)
        .globl  vktContextSwitch
        .type   vktContextSwitch, @function
        .p2align 4
vktContextSwitch:
        .cfi_startproc
        push    rbp
        push    rbx
        push    r12
        push    r13
        push    r14
        push    r15
        sub     rsp, 8
        stmxcsr [rsp]
        fnstcw  [rsp + 4]
        mov     [rdi], rsp
        mov     rsp, rsi
        ldmxcsr [rsp]
        fldcw   [rsp + 4]
        add     rsp, 8
        pop     r15
        pop     r14
        pop     r13
        pop     r12
        pop     rbx
        pop     rbp
        ret
        .cfi_endproc
        .size   vktContextSwitch, . - vktContextSwitch

// First resumption of a fresh context: r12 holds the entry, r13 its argument.
// The entry never returns; if it does, the process stops here rather than
// running off the top of a stack that has no caller.
        .globl  vktContextStart
        .type   vktContextStart, @function
        .p2align 4
vktContextStart:
        .cfi_startproc
        .cfi_undefined rip
        xor     ebp, ebp
        mov     rdi, r13
        call    r12
        ud2
        .cfi_endproc
        .size   vktContextStart, . - vktContextStart

        .section .note.GNU-stack, "", @progbits
